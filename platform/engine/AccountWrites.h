#pragma once
// Every write, move and removal of the account's files goes through here. One that fails is
// kept (a write with its bytes) and made again after the next act that succeeds, every little
// while from the service step, and when the account closes. The first failure is told once;
// only an act that succeeds and leaves nothing kept lets a later failure be told again. Each
// write costs the same however many are kept: they are found by their file, not searched for.
#include <chrono>
#include <filesystem>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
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
    // Drops what is kept of a file (its write, move or removal), as when it was removed meanwhile.
    void forget(const std::filesystem::path& path);
    // Moves and removals are kept, told and made again like writes, in the order they were
    // asked for, so a folder that refuses them loses none and takes none of another account's
    // place. Each is true when it is done now (or there was nothing to do).
    // Moves the file; bytes kept for it go with it and land after it.
    bool moveFile(const std::filesystem::path& from, const std::filesystem::path& to,
                  const std::string& what);
    // Removes the file, or a folder with all below it; a kept write of it is dropped.
    bool removeFile(const std::filesystem::path& path, const std::string& what);
    bool removeFolder(const std::filesystem::path& folder, const std::string& what);
    // Makes the kept writes again, oldest first; true when none is left.
    bool retry();
    // Makes them again when the pause since the last try has passed (on now()). How long until
    // the next try; none when nothing is kept.
    std::optional<Clock::duration> retryWhenDue();
    bool pending() const { return !kept_.empty(); }
    size_t keptFiles() const { return kept_.size(); }
    // Forgets everything kept, as when the account is closed.
    void clear();

    // What still waits, one entry for each kind of content, folder and reason, in the order
    // the first of each was kept.
    struct Waiting {
        std::string what;
        std::filesystem::path folder;
        std::error_code why;
        size_t files = 0;
    };
    std::vector<Waiting> waiting() const;

    // The clock of the pauses: the steady clock, moved ahead by what a script skipped.
    Clock::time_point now() const { return Clock::now() + ahead_; }
    void skipAhead(Clock::duration d) { ahead_ += d; }

    static std::string notice(const std::string& what, const std::filesystem::path& folder,
                              const std::error_code& why);

private:
    enum class Act { Write, Move, RemoveFile, RemoveFolder };
    struct Kept {
        Act act = Act::Write;
        std::filesystem::path path;
        std::string bytes;        // of a write
        std::filesystem::path to; // of a move
        std::string what;
        std::error_code why;
    };
    using KeptList = std::list<Kept>;
    void drop(KeptList::iterator it);
    // Makes the act on disk; why says what stopped it.
    static bool make(Kept& k);
    // Makes the act, or keeps it to make later and tells the first failure; true when made.
    bool makeOrKeep(Kept k);
    void keep(Kept k);

    KeptList kept_; // oldest first
    std::unordered_map<std::string, KeptList::iterator> byPath_;
    bool told_ = false;
    Clock::time_point lastTry_{};
    Clock::duration ahead_{};
    FailureHandler onFailure_;
};

} // namespace kavio::engine
