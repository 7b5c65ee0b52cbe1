#include "HeldFolder.h"

#include "WriteRefusal.h"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <sys/stat.h>

namespace HeldFolder {

namespace {

struct Identity {
    std::filesystem::path Path; // absolute, without a trailing slash
    dev_t Device = 0;
    ino_t Inode = 0;
};

std::optional<Identity>& held() {
    static std::optional<Identity> Held;
    return Held;
}

std::filesystem::path plain(const std::string& Folder) {
    std::error_code Ignored;
    std::filesystem::path Path = std::filesystem::absolute(Folder, Ignored).lexically_normal();
    if (!Path.has_filename() && Path.has_relative_path())
        Path = Path.parent_path();
    return Path;
}

bool same(const struct stat& St, const Identity& Id) {
    return St.st_dev == Id.Device && St.st_ino == Id.Inode;
}

} // namespace

void Hold(const std::string& Folder, int Fd) {
    struct stat St {};
    if (::fstat(Fd, &St) == 0)
        held() = Identity{plain(Folder), St.st_dev, St.st_ino};
    else
        held().reset();
}

void Release() {
    held().reset();
}

bool Admits(const std::string& Folder, int FolderFd) {
    const std::optional<Identity>& Id = held();
    if (!Id)
        return true;
    const int Was = errno;
    const std::filesystem::path Rel = plain(Folder).lexically_relative(Id->Path);
    if (Rel.empty() || *Rel.begin() == "..") {
        errno = Was;
        return true;
    }
    struct stat St {};
    // The held folder itself is checked on the descriptor the write goes through; a folder
    // below it by the held folder's path, which is what a rename or a replacement changes.
    const bool Same = Rel == "." && FolderFd >= 0 ? ::fstat(FolderFd, &St) == 0 && same(St, *Id)
                                                  : ::stat(Id->Path.c_str(), &St) == 0 && same(St, *Id);
    errno = Same ? Was : WriteRefusal::FolderReplaced;
    return Same;
}

} // namespace HeldFolder
