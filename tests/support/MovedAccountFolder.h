#pragma once
// A client folder at <temp>/parent/kavio (KAVIO_HOME) with another account's folder beside it,
// and the ways its path stops leading to it while a client runs on it: renamed away, replaced by
// the other account, a link to the other account in its place, or a new parent folder holding the
// other account at the same path. Back puts everything where it was.
#include "TempDir.h"

#include <filesystem>
#include <ostream>

namespace kavio::test {

enum class FolderMove { RenamedAway, Replaced, Linked, NewParent };
void PrintTo(FolderMove move, std::ostream* os);

class MovedAccountFolder {
public:
    MovedAccountFolder();
    ~MovedAccountFolder();
    MovedAccountFolder(const MovedAccountFolder&) = delete;
    MovedAccountFolder& operator=(const MovedAccountFolder&) = delete;

    // The client folder's path, with a trailing "/" as the client's folder routines hand it out.
    std::string Folder() const { return folder().string() + "/"; }
    std::string File(const std::string& name) const { return (folder() / name).string(); }
    // The other account's folder while it is not at the path.
    const std::filesystem::path& Other() const { return other_; }
    // Where the client folder is while it is moved.
    std::filesystem::path Away() const;

    void Move(FolderMove how);
    void Back();

private:
    std::filesystem::path folder() const { return root_.path() / "parent" / "kavio"; }

    TempDir root_;
    std::filesystem::path other_;
    ScopedVariable home_;
    ScopedVariable registry_;
    FolderMove move_ = FolderMove::RenamedAway;
    bool moved_ = false;
};

} // namespace kavio::test
