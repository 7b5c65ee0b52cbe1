/*
 * Keeps one process-wide list of stopped folders, each known by device and inode and held open.
 * Stop adds a folder only once, and Covers compares an open folder's identity with the list. Both
 * work under the same mutex.
 */
#include "AccountWritesStopped.h"

#include "UniqueFd.h"

#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace AccountWritesStopped {

namespace {

struct Stopped {
    // Held open: while it is, no other folder can take its device and inode.
    win32::UniqueFd Folder;
    dev_t Device = 0;
    ino_t Inode = 0;
};

std::mutex& Guard() {
    static std::mutex M;
    return M;
}

std::vector<Stopped>& Folders() {
    static std::vector<Stopped> List;
    return List;
}

} // namespace

void Stop(const std::string& Folder) {
    win32::UniqueFd Fd(::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat St {};
    // A folder that cannot be opened or examined is not recorded, and nobody is told.
    if (!Fd || ::fstat(Fd.get(), &St) != 0)
        return;
    std::lock_guard<std::mutex> Lock(Guard());
    // A folder already listed is not added again; the new descriptor then closes on return.
    for (const Stopped& S : Folders())
        if (S.Device == St.st_dev && S.Inode == St.st_ino)
            return;
    Folders().push_back({std::move(Fd), St.st_dev, St.st_ino});
}

bool Covers(int FolderFd) {
    struct stat St {};
    if (FolderFd < 0)
        return false;
    std::lock_guard<std::mutex> Lock(Guard());
    // An empty list answers false without the cost of an fstat.
    if (Folders().empty() || ::fstat(FolderFd, &St) != 0)
        return false;
    for (const Stopped& S : Folders())
        if (S.Device == St.st_dev && S.Inode == St.st_ino)
            return true;
    return false;
}

} // namespace AccountWritesStopped
