/*
 * Makes a private folder beside a file with mkdtemp, locks it with flock for as long as its
 * BuildFolder lives, and removes it with its files on destruction unless keep was called. Before
 * making one, the constructor sweeps the parent for archive-prefix build folders whose lock can be
 * taken, which means no live process holds them. FinishStaleBuildFolders picks candidates by
 * prefix and length. It then passes each one it could lock to a callback, which decides whether
 * the folder is emptied and removed.
 */
#include "BuildFolder.h"

#include "ZipWriter.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kzip {

namespace {

// Length of the random part that mkdtemp puts in place of "XXXXXX".
constexpr std::size_t BuildFolderRandom = 6;

// Removes the files in the folder; a build folder holds no folders.
void emptyFolder(int folder) {
    // dup gives the directory stream its own descriptor, which closedir closes, while folder stays
    // open for unlinkat.
    if (DIR* dir = ::fdopendir(::dup(folder))) {
        while (dirent* entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                ::unlinkat(folder, entry->d_name, 0);
        ::closedir(dir);
    }
}

// Finishes and removes a build folder whose lock can be taken: its owner is gone.
void finishIfStale(int parent, const char* name, const StaleFolderFinish& finish) {
    int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return;
    // When the owner still holds the lock, flock fails at once (LOCK_NB), so a folder in use is
    // skipped; the lock taken here is released by the close below.
    if (::flock(folder, LOCK_EX | LOCK_NB) == 0 && finish(folder)) {
        emptyFolder(folder);
        ::unlinkat(parent, name, AT_REMOVEDIR);
    }
    ::close(folder);
}

} // namespace

BuildFolder::BuildFolder(const std::string& besideFile, const std::string& prefix) {
    std::string::size_type slash = besideFile.rfind('/');
    // "backups/a.zip" gives "backups/", "/a.zip" gives "/", and a bare "a.zip" gives ".", the
    // current folder.
    std::string parent = slash == std::string::npos ? "." : besideFile.substr(0, slash + 1);
    if (parent.empty())
        parent = "/";
    RemoveStaleBuildFolders(parent);
    // For parent "backups/" and the default prefix the pattern is "backups/.kvbXXXXXX"; for "." a
    // slash is put in between.
    std::string pattern = parent + (parent.back() == '/' ? "" : "/") + prefix + "XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        error_ = parent + ": " + std::strerror(errno);
        return;
    }
    // Unlocked, the folder would look stale to any other process, which would finish it or
    // empty it while this one works in it.
    lock_ = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // On failure the folder is removed again and path_ stays empty, which is how callers see that
    // construction failed.
    if (lock_ < 0 || ::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
        error_ = pattern + ": the folder could not be locked: " + std::strerror(errno);
        if (lock_ >= 0)
            ::close(lock_);
        lock_ = -1;
        ::rmdir(pattern.c_str()); // still empty
        return;
    }
    path_ = pattern;
}

BuildFolder::~BuildFolder() {
    if (!path_.empty() && !kept_) {
        // The lock descriptor is reused when it is open; otherwise the folder is opened afresh so
        // it can be emptied.
        int folder =
            lock_ >= 0 ? lock_ : ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder >= 0)
            emptyFolder(folder);
        if (folder >= 0 && folder != lock_)
            ::close(folder);
        ::rmdir(path_.c_str());
    }
    // The lock is released only here, after the folder is removed or, when kept, left in place.
    if (lock_ >= 0)
        ::close(lock_);
}

void FinishStaleBuildFolders(const std::string& folder, const std::string& prefix,
                             const StaleFolderFinish& finish) {
    int parent = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return;
    // Only names exactly prefix plus six characters long are tried: with ".kvb" that is ten
    // characters, so ".kvb" alone or ".kvbABCDEFG" are passed over.
    if (DIR* dir = ::fdopendir(::dup(parent))) {
        while (dirent* entry = ::readdir(dir))
            if (std::strlen(entry->d_name) == prefix.size() + BuildFolderRandom &&
                std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
                finishIfStale(parent, entry->d_name, finish);
        ::closedir(dir);
    }
    ::close(parent);
}

void RemoveStaleBuildFolders(const std::string& folder) {
    // The callback finishes nothing and always agrees, so every stale archive build folder is
    // emptied and removed.
    FinishStaleBuildFolders(folder, BuildFolder::ArchivePrefix, [](int) { return true; });
}

} // namespace kzip
