/*
 * Implements the account-folder file operations. Each one opens the folder through HeldFolder and
 * then acts on the base name relative to that descriptor with openat, fstatat or unlinkat, never
 * by rebuilding a path. Each one first checks that the name is a plain base name. Create and
 * Delete also consult AccountWritesStopped, which refuses them once a restore has replaced the
 * account.
 */
#include "AppFolderFile.h"

#include "AccountWritesStopped.h"
#include "AtomicFile.h"
#include "HeldFolder.h"
#include "WriteRefusal.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace AppFolderFile {

namespace {

constexpr mode_t OwnerReadWrite = 0600;

// Non-empty, not a dot entry and without a slash: "a.png" passes, "sub/a.png" and ".." do not.
bool plainBaseName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The folder without a trailing separator, lexically normal.
fs::path folderOf(const std::string& folder) {
    // Normalising and then dropping the empty last part makes "/data/acct/" and "/data/./acct"
    // both equal "/data/acct"; the root path stays as it is.
    fs::path p = fs::path(folder).lexically_normal();
    if (!p.has_filename() && p.has_parent_path() && p != p.root_path())
        p = p.parent_path();
    return p;
}

} // namespace

std::optional<std::string> BaseNameIn(const std::string& Path, const std::string& Folder) {
    const fs::path path(Path);
    const std::string base = path.filename().string();
    if (!plainBaseName(base))
        return std::nullopt;
    // A bare name with no folder part is taken as lying in Folder, even when Folder is empty.
    if (!path.has_parent_path())
        return base;
    // The two folders are compared as text after normalising; links in either one are not
    // resolved.
    if (Folder.empty() || folderOf(path.parent_path().string()) != folderOf(Folder))
        return std::nullopt;
    return base;
}

std::optional<std::string> Read(const std::string& Folder, const std::string& BaseName) {
    if (!plainBaseName(BaseName))
        return std::nullopt;
    const win32::UniqueFd folder = HeldFolder::Open(Folder, HeldFolder::Access::Read);
    if (folder.get() < 0)
        return std::nullopt;
    // O_NONBLOCK: a FIFO put in the file's place must not hang the program.
    const win32::UniqueFd file(
        ::openat(folder.get(), BaseName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    // The size is checked before the buffer is allocated, so a file over MaxBytes costs no memory.
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<std::size_t>(st.st_size) > MaxBytes)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    // Reads until the buffer is full or the file ends; if the file shrank after fstat, the resize
    // keeps only the bytes that were read.
    while (done < bytes.size()) {
        const ssize_t n = ::read(file.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

bool Delete(const std::string& Folder, const std::string& BaseName) {
    if (!plainBaseName(BaseName))
        return false;
    const win32::UniqueFd folder = HeldFolder::Open(Folder, HeldFolder::Access::Write);
    // A restore replaces the account: the restored account's file stays.
    if (folder && AccountWritesStopped::Covers(folder.get()))
        return false;
    // Examined without following a link, so a link named BaseName is refused rather than its
    // target deleted.
    struct stat st {};
    if (folder.get() < 0 || ::fstatat(folder.get(), BaseName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode))
        return false;
    return ::unlinkat(folder.get(), BaseName.c_str(), 0) == 0;
}

bool Create(const std::string& Folder, const std::string& BaseName, std::string_view Bytes) {
    if (!plainBaseName(BaseName)) {
        errno = EINVAL;
        return false;
    }
    const win32::UniqueFd folder = HeldFolder::Open(Folder, HeldFolder::Access::Write);
    if (!folder)
        return false;
    // A restore replaces the account: nothing of the old one goes in.
    if (AccountWritesStopped::Covers(folder.get())) {
        // This distinct errno lets a caller tell a replaced account from an I/O failure.
        errno = WriteRefusal::FolderReplaced;
        return false;
    }
    win32::UniqueFd file(::openat(folder.get(), BaseName.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, OwnerReadWrite));
    if (!file)
        return false;
    // A failing close counts as a failed write, just as a short write does.
    if (AtomicFile::WriteAll(file.get(), Bytes) && file.close())
        return true;
    // The errno from the failed write or close is saved across the unlink that removes the partial
    // file, so the caller sees the cause of the write failure.
    const int why = errno;
    ::unlinkat(folder.get(), BaseName.c_str(), 0);
    errno = why;
    return false;
}

Kind KindOf(const std::string& Folder, const std::string& BaseName) {
    if (!plainBaseName(BaseName))
        return Kind::None;
    const win32::UniqueFd folder = HeldFolder::Open(Folder, HeldFolder::Access::Read);
    struct stat st {};
    if (!folder || ::fstatat(folder.get(), BaseName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return Kind::None;
    // Anything that is neither a regular file nor a folder (a link, a FIFO, a socket) is Other.
    return S_ISREG(st.st_mode) ? Kind::File : S_ISDIR(st.st_mode) ? Kind::Folder : Kind::Other;
}

} // namespace AppFolderFile
