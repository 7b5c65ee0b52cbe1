#pragma once
// Waiting in tests for what a loop-driven object does: serve the loop until a condition holds,
// with a generous limit of real time; and running a test inside a folder of its own.
#include <chrono>
#include <filesystem>

namespace kavio::test {

// Calls serve() until done() holds; false once the limit has passed.
template <class Serve, class Done>
bool serveUntil(Serve serve, Done done, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        serve();
    }
    return true;
}

// Makes the folder current for its life (orbi.log is written to the current folder).
struct InFolder {
    explicit InFolder(const std::filesystem::path& p) : old(std::filesystem::current_path()) {
        std::filesystem::current_path(p);
    }
    ~InFolder() { std::filesystem::current_path(old); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
    std::filesystem::path old;
};

} // namespace kavio::test
