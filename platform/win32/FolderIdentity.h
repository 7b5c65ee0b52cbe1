#pragma once
// A folder known by what it is (device and inode) as well as by its path, so a write can tell
// whether the path still leads to it: a folder renamed away, or another one in its place, does
// not. Shared by the engine and the client, which hold the same client folder. Header-only: the
// engine links nothing of ours.
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <system_error>

namespace win32 {

struct FolderIdentity {
    std::filesystem::path Path; // absolute, without a trailing slash
    dev_t Device = 0;
    ino_t Inode = 0;

    // Folder made absolute and plain, without a trailing slash, so paths compare by their steps.
    static std::filesystem::path Plain(const std::filesystem::path& Folder) {
        std::error_code Ignored;
        std::filesystem::path P = std::filesystem::absolute(Folder, Ignored).lexically_normal();
        if (!P.has_filename() && P.has_relative_path())
            P = P.parent_path();
        return P;
    }

    // The folder at Folder, known by the status St it has now.
    static FolderIdentity Of(const std::filesystem::path& Folder, const struct stat& St) {
        return {Plain(Folder), St.st_dev, St.st_ino};
    }

    // Whether St is the status of this very folder.
    bool Is(const struct stat& St) const { return St.st_dev == Device && St.st_ino == Inode; }

    // The steps from this folder down to Folder ("." for the folder itself); nothing when Folder
    // lies outside it.
    std::optional<std::filesystem::path> Below(const std::filesystem::path& Folder) const {
        std::filesystem::path Rel = Plain(Folder).lexically_relative(Path);
        if (Rel.empty() || *Rel.begin() == "..")
            return std::nullopt;
        return Rel;
    }
};

} // namespace win32
