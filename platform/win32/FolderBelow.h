#pragma once
// Opening a folder below one already open, step by step from it, so the walk stays inside that
// very folder whatever its path now leads to. Shared by the engine and the client, which both walk
// below the client folder they hold. Header-only: the engine links nothing of ours.
#include "UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

namespace win32 {

// How the steps below are opened.
enum class StepLinks { Follow, Refuse };

// The folder Rel ("." for From itself) below the folder open at From, each step opened from the
// one above; with StepLinks::Refuse a step that is a link is refused, and with Make a missing
// step is made (0700). Invalid, with errno, when it cannot be had.
inline UniqueFd OpenFolderBelow(int From, const std::filesystem::path& Rel, StepLinks Links,
                                bool Make = false) {
    constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    const int StepFlags = Links == StepLinks::Refuse ? FolderFlags | O_NOFOLLOW : FolderFlags;
    UniqueFd Folder(::openat(From, ".", FolderFlags));
    for (const std::filesystem::path& Step : Rel) {
        if (!Folder)
            break;
        if (Step == ".")
            continue;
        int Next = ::openat(Folder.get(), Step.c_str(), StepFlags);
        if (Next < 0 && errno == ENOENT && Make) {
            if (::mkdirat(Folder.get(), Step.c_str(), 0700) != 0 && errno != EEXIST)
                return UniqueFd();
            Next = ::openat(Folder.get(), Step.c_str(), StepFlags);
        }
        Folder.reset(Next);
    }
    return Folder;
}

} // namespace win32
