#include "InstancePlaces.h"

#include "UniqueFd.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

InstancePlaces::FlockCall InstancePlaces::Flock = ::flock;
const char* InstancePlaces::MachineTemp = "/tmp";

namespace {

std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// A folder we may keep a socket in: a real directory (no link), ours, closed to others.
bool privateFolder(const struct stat& st) {
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

win32::UniqueFd openPrivateFolder(const std::string& dir) {
    win32::UniqueFd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!folder || ::fstat(folder.get(), &st) != 0 || !privateFolder(st))
        return {};
    return folder;
}

// The per-user folder shared by every session of this machine.
std::string machineFolder() {
    return std::string(InstancePlaces::MachineTemp) + "/kavio-" + std::to_string(::geteuid());
}

// The per-user folder, open, when it is a real folder (no link) of the user's own; made when
// missing (create). Found open to others (by hand, or left so), it is closed again rather than
// given up; what others put in it meanwhile is not taken for the user's (ownEntry).
win32::UniqueFd openMachineFolder(bool create, std::string& error) {
    const std::string dir = machineFolder();
    if (create && ::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = systemError("cannot create " + dir);
        return {};
    }
    win32::UniqueFd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!folder || ::fstat(folder.get(), &st) != 0 || st.st_uid != ::geteuid()) {
        // Another user may have made it, or put a link there; it is not ours to take or remove.
        error = dir + " is not a folder of this user. Have it removed (by its owner or the machine's "
                      "administrator), or set XDG_RUNTIME_DIR to a folder of your own that only you can "
                      "enter (mode 0700), as a desktop login does";
        return {};
    }
    if ((st.st_mode & 07077) != 0 && ::fchmod(folder.get(), 0700) != 0) {
        error = systemError("cannot restrict " + dir);
        return {};
    }
    return folder;
}

// A regular file of the user's own.
bool ownFile(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

bool ownFile(const win32::UniqueFd& file) {
    struct stat st {};
    return file && ::fstat(file.get(), &st) == 0 && ownFile(st);
}

// Whether name in folder is missing or a file of the user's own.
bool ownEntry(int folder, const char* name) {
    struct stat st {};
    return ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0 ? errno == ENOENT : ownFile(st);
}

// FNV-1a over 64 bits: a short name for a path, not a secret; only the user's own client
// folders meet in the user's own folder.
std::uint64_t nameHash(const std::string& text) {
    constexpr std::uint64_t offsetBasis = 0xcbf29ce484222325ULL;
    constexpr std::uint64_t prime = 0x100000001b3ULL;
    std::uint64_t hash = offsetBasis;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= prime;
    }
    return hash;
}

// A folder's identity as a name: the same by whatever link or bind mount it is reached.
std::string identityKey(const struct stat& st) {
    char key[40];
    std::snprintf(key, sizeof key, "%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    return key;
}

// The client folder as one stable name: its identity, or where it does not exist (yet), its
// path whatever trailing separator or link led to it.
std::string folderKey(const std::string& appFolder) {
    struct stat st {};
    if (::stat(appFolder.c_str(), &st) == 0)
        return identityKey(st);
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(appFolder, ec);
    if (ec)
        p = std::filesystem::absolute(appFolder, ec);
    std::string key = p.lexically_normal().string();
    while (key.size() > 1 && key.back() == '/')
        key.pop_back();
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(nameHash(key)));
    return hex;
}

bool fitsSocketAddress(const std::string& path) {
    return path.size() < sizeof(sockaddr_un{}.sun_path);
}

// flock without waiting: 0 when taken, else the errno value (EWOULDBLOCK: another holds it).
int flockNow(int fd, int operation) {
    while (InstancePlaces::Flock(fd, operation | LOCK_NB) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

// Whether flock fails because the folder cannot be locked that way, not because of a holder:
// NFS emulates flock with a whole-file fcntl lock, whose exclusive form needs a descriptor
// open for writing (EBADF), and over NFSv4 a folder has no open state to lock (ENOLCK); some
// file systems take no lock on a folder at all (EINVAL).
bool folderRefusesFlock(int error) {
    return error == EBADF || error == ENOLCK || error == EINVAL;
}

// The name of the mark of the client folder open in folder, in the per-user folder of this
// machine: named after the client folder's identity, so nothing done in the client folder
// touches it.
std::string markName(int folder) {
    struct stat st {};
    if (::fstat(folder, &st) != 0)
        return {};
    return "kavio5-" + identityKey(st) + ".lock";
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Takes the file name in folder without waiting: 0, EWOULDBLOCK, or why not. With mineOnly, a
// file of another user's is not locked (EPERM): its holder could pass for a running client.
int lockFile(int folder, const char* name, win32::UniqueFd& held, bool mineOnly) {
    // A file removed or replaced between its open and its lock (by a holder letting it go) locks
    // nothing: try the one there.
    constexpr int tries = 3;
    for (int i = 0; i < tries; ++i) {
        win32::UniqueFd file(::openat(folder, name, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file)
            return errno;
        if (mineOnly && !ownFile(file))
            return EPERM;
        if (const int rc = flockNow(file.get(), LOCK_EX); rc != 0)
            return rc;
        struct stat had {};
        struct stat there {};
        if (::fstat(file.get(), &had) == 0 && ::fstatat(folder, name, &there, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(had, there)) {
            held = std::move(file);
            return 0;
        }
    }
    return EBUSY;
}

// Removes the file name in folder when it is still the one held.
void removeHeld(int folder, const char* name, const win32::UniqueFd& held) {
    struct stat had {};
    struct stat there {};
    if (held && ::fstat(held.get(), &had) == 0 && ::fstatat(folder, name, &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(had, there))
        ::unlinkat(folder, name, 0);
}

// Takes the mark of the client folder held open in held.Folder. Whatever else lies at its name
// (left by another user while the per-user folder stood open) goes first.
int lockMark(InstancePlaces::Lock& held) {
    std::string ignored;
    held.MarkFolder = openMachineFolder(true, ignored);
    held.MarkName = held.MarkFolder ? markName(held.Folder.get()) : std::string();
    if (held.MarkName.empty())
        return ENOENT;
    const int dir = held.MarkFolder.get();
    if (!ownEntry(dir, held.MarkName.c_str()))
        ::unlinkat(dir, held.MarkName.c_str(), 0);
    return lockFile(dir, held.MarkName.c_str(), held.Mark, true);
}

// The lock where the folder itself cannot be locked: the mark, then the lock file. The mark
// holds against the lock file being removed or replaced while the client runs, for every start
// and look on this machine; the lock file holds for other machines sharing the folder.
int lockInside(InstancePlaces::Lock& held) {
    if (lockMark(held) == EWOULDBLOCK)
        return EWOULDBLOCK;
    const int file = lockFile(held.Folder.get(), InstancePlaces::LockFileName, held.File, false);
    if (file == EWOULDBLOCK || (file != 0 && !held.Mark)) {
        held.Mark.reset();
        return file;
    }
    // A folder that cannot take the lock file (read-only) is held by the mark alone.
    return 0;
}

// Whether a descriptor opened here, if any, is locked by another.
bool heldByAnother(const win32::UniqueFd& fd) {
    if (!fd)
        return false;
    const bool held = flockNow(fd.get(), LOCK_SH) == EWOULDBLOCK;
    InstancePlaces::Flock(fd.get(), LOCK_UN);
    return held;
}

} // namespace

InstancePlaces InstancePlaces::For(const std::string& AppFolder, std::string& Error) {
    InstancePlaces places;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        places.FolderFd = openPrivateFolder(runtime);
        places.Folder = runtime;
    }
    if (!places.FolderFd) {
        places.FolderFd = openMachineFolder(true, Error);
        if (!places.FolderFd)
            return {};
        places.Folder = machineFolder();
    }
    while (places.Folder.size() > 1 && places.Folder.back() == '/')
        places.Folder.pop_back();
    places.LockFolder = AppFolder;
    places.SocketName = "kavio5-" + folderKey(AppFolder) + ".sock";
    places.SocketFile = places.Folder + "/" + places.SocketName;
    if (!fitsSocketAddress(places.SocketAddress())) {
        Error = "instance socket address too long: " + places.SocketAddress();
        return {};
    }
    return places;
}

std::string InstancePlaces::SocketAddress() const {
    return "/proc/self/fd/" + std::to_string(FolderFd.get()) + "/" + SocketName;
}

win32::UniqueFd InstancePlaces::OpenLock(const std::string& AppFolder) {
    // Reading is all flock needs: a folder the user cannot write still locks.
    return win32::UniqueFd(::open(AppFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

void InstancePlaces::Lock::Release() {
    if (File)
        removeHeld(Folder.get(), LockFileName, File);
    if (Mark)
        removeHeld(MarkFolder.get(), MarkName.c_str(), Mark);
    File.reset();
    Mark.reset();
    MarkFolder.reset();
    Folder.reset();
}

int InstancePlaces::TryLock(Lock& Held) {
    Held.File.reset();
    Held.Mark.reset();
    const int rc = flockNow(Held.Folder.get(), LOCK_EX);
    return rc != 0 && folderRefusesFlock(rc) ? lockInside(Held) : rc;
}

bool InstancePlaces::ClientRuns(const std::string& AppFolder) {
    // No folder: no client runs on it.
    win32::UniqueFd folder = OpenLock(AppFolder);
    if (!folder)
        return false;
    if (heldByAnother(folder))
        return true;
    // A client that could not lock the folder holds its lock file and its mark.
    if (heldByAnother(win32::UniqueFd(
            ::openat(folder.get(), LockFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC))))
        return true;
    // Only a mark of the user's own: another user's, held, says nothing of this user's client.
    std::string ignored;
    const win32::UniqueFd dir = openMachineFolder(false, ignored);
    const std::string mark = dir ? markName(folder.get()) : std::string();
    if (mark.empty())
        return false;
    win32::UniqueFd file(::openat(dir.get(), mark.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    return ownFile(file) && heldByAnother(file);
}
