#include "AtomicFile.h"

#include "AccountWritesStopped.h"
#include "HeldFolder.h"
#include "OwnTemporary.h"
#include "UniqueFd.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace AtomicFile {

namespace {

constexpr mode_t OwnerReadWrite = 0600;

// A file as its folder, opened for the access, and its name in it.
struct Place {
    win32::UniqueFd Folder;
    std::string Name;
};

Place placeOf(const std::string& file, HeldFolder::Access how) {
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    Place place{HeldFolder::Open(folder, how), file.substr(slash == std::string::npos ? 0 : slash + 1)};
    if (place.Folder && place.Name.empty()) {
        place.Folder.reset();
        errno = EISDIR;
    }
    return place;
}

} // namespace

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::optional<std::string> ReadAll(const std::string& file) {
    const Place place = placeOf(file, HeldFolder::Access::Read);
    if (!place.Folder)
        return std::nullopt;
    win32::UniqueFd fd(::openat(place.Folder.get(), place.Name.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return std::nullopt;
    // Read straight into a buffer of the file's size; a file that grows meanwhile is read on.
    struct stat st {};
    size_t capacity =
        ::fstat(fd.get(), &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 16384;
    std::string data(capacity, '\0');
    size_t used = 0;
    for (;;) {
        if (used == data.size())
            data.resize(data.size() * 2);
        ssize_t n = ::read(fd.get(), data.data() + used, data.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0) {
            data.resize(used);
            return data;
        }
        used += static_cast<size_t>(n);
    }
}

bool Replace(const std::string& file, std::string_view data) {
    return ReplaceWith(file, [data](int fd, const std::string&) { return WriteAll(fd, data); });
}

bool ReplaceWith(const std::string& file, const Filler& Fill) {
    if (file.empty())
        return false;
    // The client folder renamed away or replaced under us takes nothing: it is not our account.
    const Place place = placeOf(file, HeldFolder::Access::Write);
    if (!place.Folder)
        return false;
    if (AccountWritesStopped::Covers(place.Folder.get()))
        return true; // a restore replaces the account: what this client holds belongs to the old one
    const int dir = place.Folder.get();
    const std::string& base = place.Name;

    struct stat old {};
    bool exists = ::fstatat(dir, base.c_str(), &old, 0) == 0;
    std::string temp = OwnTemporary::NameFor(base);
    win32::UniqueFd fd(OwnTemporary::Create(dir, temp));
    if (fd.get() < 0)
        return false;
    bool ok = ::fchmod(fd.get(), exists ? (old.st_mode & 07777) : OwnerReadWrite) == 0;
    ok = ok && Fill(fd.get(), HeldFolder::PathThrough(dir, temp));
    // The data must be on disk before the name points at it, or a crash could leave an empty file.
    ok = ok && ::fsync(fd.get()) == 0;
    ok = ok && ::renameat(dir, temp.c_str(), dir, base.c_str()) == 0;
    if (!ok)
        ::unlinkat(dir, temp.c_str(), 0);
    ok = fd.close() && ok;
    // The rename itself must be on disk too before the write counts as done.
    return ok && ::fsync(dir) == 0;
}

bool ReadThrough(const std::string& file, const PathReader& Read) {
    const Place place = placeOf(file, HeldFolder::Access::Read);
    struct stat st {};
    if (!place.Folder || ::fstatat(place.Folder.get(), place.Name.c_str(), &st, 0) != 0)
        return false;
    Read(HeldFolder::PathThrough(place.Folder.get(), place.Name));
    return true;
}

bool Remove(const std::string& file) {
    const Place place = placeOf(file, HeldFolder::Access::Write);
    if (place.Folder && AccountWritesStopped::Covers(place.Folder.get()))
        return true; // the restored account's file stays
    return place.Folder && ::unlinkat(place.Folder.get(), place.Name.c_str(), 0) == 0;
}

void NarrowToOwner(const std::string& file) {
    const Place place = placeOf(file, HeldFolder::Access::Read);
    struct stat st {};
    if (place.Folder && ::fstatat(place.Folder.get(), place.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode) && (st.st_mode & 07777 & ~OwnerReadWrite) != 0)
        ::fchmodat(place.Folder.get(), place.Name.c_str(), st.st_mode & OwnerReadWrite, 0);
}

} // namespace AtomicFile
