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

void AccountWrites::drop(KeptList::iterator it) {
    byPath_.erase(it->path.string());
    kept_.erase(it);
}

bool AccountWrites::write(const fs::path& path, std::string bytes, const std::string& what) {
    // The new content replaces what was kept of the same file.
    forget(path);
    std::error_code why;
    if (writeFileAtomic(path, bytes, why)) {
        retry();
        return true;
    }
    kept_.push_back({path, std::move(bytes), what, why});
    byPath_[path.string()] = std::prev(kept_.end());
    lastTry_ = now();
    if (!told_) {
        told_ = true;
        if (onFailure_)
            onFailure_(notice(what, path.parent_path(), why));
    }
    return false;
}

void AccountWrites::forget(const fs::path& path) {
    // The folder may still refuse files: only a write that succeeds ends what was told.
    if (auto it = byPath_.find(path.string()); it != byPath_.end())
        drop(it->second);
}

bool AccountWrites::move(const fs::path& from, const fs::path& to) {
    auto it = byPath_.find(from.string());
    if (it == byPath_.end())
        return false;
    const KeptList::iterator kept = it->second;
    byPath_.erase(it);
    forget(to);
    kept->path = to;
    byPath_[to.string()] = kept;
    return true;
}

bool AccountWrites::retry() {
    lastTry_ = now();
    for (auto it = kept_.begin(); it != kept_.end();) {
        const auto next = std::next(it);
        if (writeFileAtomic(it->path, it->bytes, it->why))
            drop(it);
        it = next;
    }
    // Once everything is on disk, a new failure is told again.
    if (kept_.empty())
        told_ = false;
    return kept_.empty();
}

std::optional<AccountWrites::Clock::duration> AccountWrites::retryWhenDue() {
    if (kept_.empty())
        return std::nullopt;
    const Clock::time_point at = now();
    if (at - lastTry_ >= kRetryPause && retry())
        return std::nullopt;
    return std::max(Clock::duration::zero(), lastTry_ + kRetryPause - at);
}

void AccountWrites::clear() {
    kept_.clear();
    byPath_.clear();
    told_ = false;
}

std::vector<AccountWrites::Waiting> AccountWrites::waiting() const {
    std::vector<Waiting> kinds;
    for (const Kept& k : kept_) {
        const fs::path folder = k.path.parent_path();
        auto same = std::find_if(kinds.begin(), kinds.end(), [&](const Waiting& w) {
            return w.what == k.what && w.why == k.why && w.folder == folder;
        });
        if (same == kinds.end())
            same = kinds.insert(kinds.end(), Waiting{k.what, folder, k.why, 0});
        ++same->files;
    }
    return kinds;
}

} // namespace kavio::engine
