#include "AccountWrites.h"

#include "AccountFolder.h"
#include "WriteRefusal.h"

#include <algorithm>

namespace kavio::engine {

namespace fs = std::filesystem;

std::string AccountWrites::notice(const std::string& what, const fs::path& folder,
                                  const std::error_code& why) {
    return WriteRefusal::Notice(what, folder.string(), why.value());
}

std::vector<AccountWrites::Kept>::iterator AccountWrites::keptFor(const fs::path& path) {
    return std::find_if(kept_.begin(), kept_.end(), [&path](const Kept& k) { return k.path == path; });
}

bool AccountWrites::write(const fs::path& path, std::string bytes, const std::string& what) {
    // The new content replaces what was kept of the same file.
    if (auto it = keptFor(path); it != kept_.end())
        kept_.erase(it);
    std::error_code why;
    if (writeFileAtomic(path, bytes, why)) {
        retry();
        return true;
    }
    kept_.push_back({path, std::move(bytes)});
    lastTry_ = Clock::now();
    if (!told_) {
        told_ = true;
        if (onFailure_)
            onFailure_(notice(what, path.parent_path(), why));
    }
    return false;
}

void AccountWrites::forget(const fs::path& path) {
    // The folder may still refuse files: only a write that succeeds ends what was told.
    if (auto it = keptFor(path); it != kept_.end())
        kept_.erase(it);
}

bool AccountWrites::move(const fs::path& from, const fs::path& to) {
    auto it = keptFor(from);
    if (it == kept_.end())
        return false;
    forget(to);
    keptFor(from)->path = to;
    return true;
}

bool AccountWrites::retry() {
    lastTry_ = Clock::now();
    std::error_code why;
    kept_.erase(std::remove_if(kept_.begin(), kept_.end(),
                               [&why](const Kept& k) { return writeFileAtomic(k.path, k.bytes, why); }),
                kept_.end());
    // Once everything is on disk, a new failure is told again.
    if (kept_.empty())
        told_ = false;
    return kept_.empty();
}

std::optional<AccountWrites::Clock::duration> AccountWrites::retryWhenDue(Clock::time_point now) {
    if (kept_.empty())
        return std::nullopt;
    if (now - lastTry_ >= kRetryPause && retry())
        return std::nullopt;
    return std::max(Clock::duration::zero(), lastTry_ + kRetryPause - now);
}

void AccountWrites::clear() {
    kept_.clear();
    told_ = false;
}

} // namespace kavio::engine
