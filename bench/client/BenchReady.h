#pragma once
// How a program started by a client bench says it has reached the point the bench waits for:
// one line on the file descriptor the bench names in KAVIO_BENCH_READY_FD.
#include <cstdlib>
#include <unistd.h>

namespace kavio::bench {

inline constexpr const char* ReadyFdVariable = "KAVIO_BENCH_READY_FD";
inline constexpr char ReadyLine[] = "ready\n";

inline void SignalReady() {
    const char* fd = std::getenv(ReadyFdVariable);
    if (!fd)
        return;
    // Nothing to do about a bench that stopped listening.
    [[maybe_unused]] const ssize_t written = ::write(std::atoi(fd), ReadyLine, sizeof ReadyLine - 1);
}

} // namespace kavio::bench
