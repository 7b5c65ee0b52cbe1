#include "AccountWrites.h"

#include "AccountFolder.h"
#include "WriteRefusal.h"

#include <algorithm>
#include <optional>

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

bool AccountWrites::make(Kept& k) {
    switch (k.act) {
    case Act::Write:
        return writeFileAtomic(k.path, k.bytes, k.why);
    case Act::Move:
        return moveAccountFile(k.path, k.to, k.why);
    case Act::RemoveFile:
        return removeAccountFile(k.path, k.why);
    case Act::RemoveFolder:
        return removeAccountFolder(k.path, k.why);
    }
    return false;
}

bool AccountWrites::makeOrKeep(Kept k) {
    // A move or removal never overtakes one kept before it (a trash emptied, then a message moved
    // into it); a write has nothing kept of its file to overtake.
    if (k.act != Act::Write && !kept_.empty())
        retry();
    if (make(k)) {
        retry();
        return true;
    }
    keep(std::move(k));
    return false;
}

void AccountWrites::keep(Kept k) {
    const fs::path path = k.path;
    kept_.push_back(std::move(k));
    byPath_[path.string()] = std::prev(kept_.end());
    lastTry_ = now();
    if (!told_) {
        told_ = true;
        if (onFailure_)
            onFailure_(notice(kept_.back().what, path.parent_path(), kept_.back().why));
    }
}

bool AccountWrites::write(const fs::path& path, std::string bytes, const std::string& what) {
    // The new content replaces what was kept of the same file.
    forget(path);
    return makeOrKeep({Act::Write, path, std::move(bytes), {}, what, {}});
}

void AccountWrites::forget(const fs::path& path) {
    // The folder may still refuse files: only a write that succeeds ends what was told.
    if (auto it = byPath_.find(path.string()); it != byPath_.end())
        drop(it->second);
}

bool AccountWrites::moveFile(const fs::path& from, const fs::path& to, const std::string& what) {
    // Bytes kept for the file are newer than the file on disk: they go to its new place after it.
    std::optional<Kept> newer;
    if (auto it = byPath_.find(from.string()); it != byPath_.end() && it->second->act == Act::Write)
        newer = Kept{Act::Write, to, std::move(it->second->bytes), {}, it->second->what, {}};
    forget(from);
    // Whatever was kept for the new place is replaced by the file moved there.
    forget(to);
    const bool moved = makeOrKeep({Act::Move, from, {}, to, what, {}});
    if (!newer)
        return moved;
    if (moved)
        return write(to, std::move(newer->bytes), newer->what);
    newer->why = kept_.back().why;
    keep(std::move(*newer));
    return false;
}

bool AccountWrites::removeFile(const fs::path& path, const std::string& what) {
    forget(path);
    return makeOrKeep({Act::RemoveFile, path, {}, {}, what, {}});
}

bool AccountWrites::removeFolder(const fs::path& folder, const std::string& what) {
    forget(folder);
    return makeOrKeep({Act::RemoveFolder, folder, {}, {}, what, {}});
}

bool AccountWrites::retry() {
    lastTry_ = now();
    for (auto it = kept_.begin(); it != kept_.end();) {
        const auto next = std::next(it);
        if (make(*it))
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
