#include "HeldFolder.h"

#include "FolderBelow.h"
#include "FolderIdentity.h"
#include "WriteRefusal.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>

namespace HeldFolder {

namespace {

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

struct Held {
    win32::FolderIdentity Identity;
    win32::UniqueFd Folder;
};

std::optional<Held>& held() {
    static std::optional<Held> Folder;
    return Folder;
}

// Whether the held path still leads to the held folder: a check by path, which only says whether
// a write may go in; the write itself goes through the descriptor.
bool atItsPath(const win32::FolderIdentity& Identity) {
    struct stat St {};
    return ::stat(Identity.Path.c_str(), &St) == 0 && Identity.Is(St);
}

} // namespace

void Hold(const std::string& Folder, int Fd) {
    held().reset();
    // A descriptor of our own: one shared with the lock would share its lock too.
    win32::UniqueFd Own(::openat(Fd, ".", FolderFlags));
    struct stat St {};
    if (Own && ::fstat(Own.get(), &St) == 0)
        held() = Held{win32::FolderIdentity::Of(Folder, St), std::move(Own)};
}

void Release() {
    held().reset();
}

win32::UniqueFd Open(const std::string& Folder, Access How) {
    const std::optional<Held>& H = held();
    const auto Rel = H ? H->Identity.Below(Folder) : std::nullopt;
    if (!Rel)
        return win32::UniqueFd(::open(Folder.empty() ? "." : Folder.c_str(), FolderFlags));
    if (How == Access::Write && !atItsPath(H->Identity)) {
        errno = WriteRefusal::FolderReplaced;
        return win32::UniqueFd();
    }
    // A write follows no link below the folder, as the engine's do; a read goes where the path would.
    return win32::OpenFolderBelow(H->Folder.get(), *Rel,
                                  How == Access::Write ? win32::StepLinks::Refuse : win32::StepLinks::Follow);
}

bool Holds(const std::string& Folder) {
    const std::optional<Held>& H = held();
    return H && H->Identity.Below(Folder).has_value();
}

std::string PathThrough(int FolderFd, const std::string& Name) {
    return "/proc/self/fd/" + std::to_string(FolderFd) + "/" + Name;
}

} // namespace HeldFolder
