#pragma once
// The application a client bench's windows need: offscreen, made once on first use, with a
// throw-away client folder for what the windows remember (layouts, positions).
#include <QApplication>

#include <cstdlib>
#include <memory>

namespace kavio::bench {

inline void EnsureOffscreenApplication() {
    static std::unique_ptr<QApplication> app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static char folder[] = "/tmp/kavio-bench-XXXXXX";
        if (::mkdtemp(folder))
            ::setenv("KAVIO_HOME", folder, 1);
        static int argc = 1;
        static char name[] = "bench";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QApplication>(argc, argv);
    }();
}

} // namespace kavio::bench
