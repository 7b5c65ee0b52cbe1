#pragma once
// A throw-away client folder for a benchmark program: KAVIO_HOME points at it while it lives,
// and it goes with everything in it at the end.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace kavio::bench {

class BenchHome {
public:
    BenchHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kavio-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            folder_ = pattern;
        ::setenv("KAVIO_HOME", folder_.c_str(), 1);
    }
    ~BenchHome() {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    BenchHome(const BenchHome&) = delete;
    BenchHome& operator=(const BenchHome&) = delete;

    std::string file(const std::string& name) const { return (folder_ / name).string(); }

private:
    std::filesystem::path folder_;
};

} // namespace kavio::bench
