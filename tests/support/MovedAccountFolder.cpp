/*
 * Builds a temporary tree with the client folder at parent/kavio and a second folder beside it,
 * and points KAVIO_HOME and KAVIO_REGISTRY_DIR into that tree. Move records the kind of move, and
 * Away and Back read it to find and undo that move. The destructor undoes any move still in place.
 */
#include "MovedAccountFolder.h"

namespace kavio::test {

namespace fs = std::filesystem;

void PrintTo(FolderMove move, std::ostream* os) {
    // Indexed by the enum's value, so these names must stay in FolderMove's order.
    static const char* const Names[] = {"RenamedAway", "Replaced", "Linked", "NewParent"};
    *os << Names[static_cast<int>(move)];
}

MovedAccountFolder::MovedAccountFolder()
    : other_(root_.path() / "other"), home_("KAVIO_HOME", (root_.path() / "parent" / "kavio").string()),
      registry_("KAVIO_REGISTRY_DIR", (root_.path() / "registry").string()) {
    fs::create_directories(folder());
    fs::create_directories(other_);
    fs::create_directories(root_.path() / "registry");
}

MovedAccountFolder::~MovedAccountFolder() {
    if (moved_)
        Back();
}

fs::path MovedAccountFolder::Away() const {
    // NewParent renames the whole parent, so the client folder then sits under parent-away.
    return move_ == FolderMove::NewParent ? root_.path() / "parent-away" / "kavio" : root_.path() / "away";
}

void MovedAccountFolder::Move(FolderMove how) {
    // Set before any rename so that Away already gives the path for this kind of move.
    move_ = how;
    moved_ = true;
    if (how == FolderMove::NewParent) {
        fs::rename(root_.path() / "parent", root_.path() / "parent-away");
        fs::create_directory(root_.path() / "parent");
        fs::rename(other_, folder());
        return;
    }
    fs::rename(folder(), Away());
    if (how == FolderMove::Replaced)
        fs::rename(other_, folder());
    else if (how == FolderMove::Linked)
        fs::create_directory_symlink(other_, folder());
}

void MovedAccountFolder::Back() {
    // Cleared first, so if a rename throws, the destructor does not try again.
    moved_ = false;
    switch (move_) {
    case FolderMove::RenamedAway:
        break;
    case FolderMove::Replaced:
        fs::rename(folder(), other_);
        break;
    case FolderMove::Linked:
        fs::remove(folder());
        break;
    case FolderMove::NewParent:
        fs::rename(folder(), other_);
        fs::remove(root_.path() / "parent");
        fs::rename(root_.path() / "parent-away", root_.path() / "parent");
        return;
    }
    fs::rename(Away(), folder());
}

} // namespace kavio::test
