#include "HeldFolder.h"

#include "FolderIdentity.h"
#include "WriteRefusal.h"

#include <cerrno>
#include <optional>
#include <sys/stat.h>

namespace HeldFolder {

namespace {

std::optional<win32::FolderIdentity>& held() {
    static std::optional<win32::FolderIdentity> Held;
    return Held;
}

} // namespace

void Hold(const std::string& Folder, int Fd) {
    struct stat St {};
    if (::fstat(Fd, &St) == 0)
        held() = win32::FolderIdentity::Of(Folder, St);
    else
        held().reset();
}

void Release() {
    held().reset();
}

bool Admits(const std::string& Folder, int FolderFd) {
    const std::optional<win32::FolderIdentity>& Id = held();
    if (!Id)
        return true;
    const int Was = errno;
    const auto Rel = Id->Below(Folder);
    if (!Rel) {
        errno = Was;
        return true;
    }
    struct stat St {};
    // The held folder itself is checked on the descriptor the write goes through; a folder
    // below it by the held folder's path, which is what a rename or a replacement changes.
    const bool Same = *Rel == "." && FolderFd >= 0 ? ::fstat(FolderFd, &St) == 0 && Id->Is(St)
                                                   : ::stat(Id->Path.c_str(), &St) == 0 && Id->Is(St);
    errno = Same ? Was : WriteRefusal::FolderReplaced;
    return Same;
}

} // namespace HeldFolder
