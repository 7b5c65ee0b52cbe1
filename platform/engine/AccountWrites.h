#pragma once
// Every write of the account's files goes through here. A write that fails is kept with its
// bytes and made again after the next write that succeeds, every little while from the service
// step, and when the account closes. The first failure is told once; only a write that
// succeeds and leaves nothing kept lets a later failure be told again.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace kavio::engine {

class AccountWrites {
public:
    using Clock = std::chrono::steady_clock;
    // How long kept writes wait between tries of their own.
    static constexpr Clock::duration kRetryPause = std::chrono::seconds(10);

    // Gets the text that tells the user what could not be saved, where and why.
    using FailureHandler = std::function<void(const std::string& notice)>;
    void setFailureHandler(FailureHandler handler) { onFailure_ = std::move(handler); }

    // Writes the file (writeFileAtomic) or keeps it to write later. What names the content for
    // the user ("A received message"). True when it is on disk now.
    bool write(const std::filesystem::path& path, std::string bytes, const std::string& what);
    // Drops the kept write of a file that was removed meanwhile.
    void forget(const std::filesystem::path& path);
    // A kept write goes to the file's new place; false when none was kept for it.
    bool move(const std::filesystem::path& from, const std::filesystem::path& to);
    // Makes the kept writes again, oldest first; true when none is left.
    bool retry();
    // Makes them again when the pause since the last try has passed. How long until the next
    // try; none when nothing is kept.
    std::optional<Clock::duration> retryWhenDue(Clock::time_point now);
    bool pending() const { return !kept_.empty(); }
    // Forgets everything kept, as when the account is closed.
    void clear();

    static std::string notice(const std::string& what, const std::filesystem::path& folder,
                              const std::error_code& why);

private:
    struct Kept {
        std::filesystem::path path;
        std::string bytes;
    };
    std::vector<Kept>::iterator keptFor(const std::filesystem::path& path);

    std::vector<Kept> kept_;
    bool told_ = false;
    Clock::time_point lastTry_{};
    FailureHandler onFailure_;
};

} // namespace kavio::engine
