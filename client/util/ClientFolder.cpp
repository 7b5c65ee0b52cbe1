/*
 * Makes sure the client folder exists and belongs to its owner alone. Create makes the folder, and
 * any missing parents, with the last level at 0700. Prepare then walks the folder, skipping
 * entries that OwnTemporary or EngineTemporary remove as stale, and takes group and other
 * permissions from every file and folder it reaches, down to MaxDepth.
 */
#include "ClientFolder.h"

#include "EngineTemporary.h"
#include "OwnTemporary.h"
#include "UniqueFd.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace ClientFolder {

namespace {

// The root is listed at depth 0 and the walk recurses while Depth < MaxDepth, so folders nine
// levels down are narrowed but not listed.
constexpr int MaxDepth = 8;
constexpr mode_t OwnerFolder = 0700;
constexpr mode_t OwnerFile = 0600;

// Clears only the bits outside Allowed, and only when any are set: 0644 with Allowed 0600 becomes
// 0600, while 0400 is left as it is.
void narrow(int Fd, mode_t Allowed) {
    struct stat St {};
    if (::fstat(Fd, &St) == 0 && (St.st_mode & 07777 & ~Allowed) != 0)
        ::fchmod(Fd, St.st_mode & Allowed);
}

void narrowContents(int Folder, int Depth) {
    // The listing gets a duplicate of the descriptor, so closedir does not close the caller's
    // descriptor.
    DIR* Listing = ::fdopendir(::dup(Folder));
    if (!Listing)
        return;
    while (dirent* Entry = ::readdir(Listing)) {
        const std::string Name = Entry->d_name;
        if (Name == "." || Name == ".." || OwnTemporary::RemoveIfStale(Folder, Name) ||
            EngineTemporary::RemoveIfStale(Folder, Name))
            continue;
        // Opened without following a link and without waiting on a pipe; only files and folders change.
        win32::UniqueFd Item(::openat(Folder, Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat St {};
        if (Item.get() < 0 || ::fstat(Item.get(), &St) != 0)
            continue;
        if (S_ISREG(St.st_mode)) {
            narrow(Item.get(), OwnerFile);
        } else if (S_ISDIR(St.st_mode)) {
            narrow(Item.get(), OwnerFolder);
            if (Depth < MaxDepth)
                narrowContents(Item.get(), Depth + 1);
        }
    }
    ::closedir(Listing);
}

std::filesystem::path WithoutTrailingSlash(const std::string& Folder) {
    std::filesystem::path Path(Folder);
    // Drops a trailing separator, so "a/b/" becomes "a/b"; "/" has no relative path and is kept.
    if (Path.has_relative_path() && !Path.has_filename())
        Path = Path.parent_path();
    return Path;
}

} // namespace

bool Create(const std::string& Folder) {
    std::error_code Ec;
    const std::filesystem::path Path = WithoutTrailingSlash(Folder);
    // An existing path counts as made whatever it is; its mode is left to Prepare.
    if (std::filesystem::exists(Path, Ec))
        return true;
    // Parents are made with the default mode and only the last level gets 0700; an EEXIST from a
    // folder made in the meantime still counts as success.
    std::filesystem::create_directories(Path.parent_path(), Ec);
    if (::mkdir(Path.c_str(), OwnerFolder) == 0 || errno == EEXIST)
        return true;
    // Why the folder above could not be made says more than that it is missing.
    if (errno == ENOENT && Ec)
        errno = Ec.value();
    return false;
}

bool Prepare(const std::string& Folder) {
    if (!Create(Folder))
        return false;
    const std::filesystem::path Path = WithoutTrailingSlash(Folder);
    // O_NOFOLLOW: a link standing in the folder's place is neither narrowed nor walked.
    win32::UniqueFd Root(::open(Path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (Root.get() < 0)
        return false;
    narrow(Root.get(), OwnerFolder);
    narrowContents(Root.get(), 0);
    return true;
}

} // namespace ClientFolder
