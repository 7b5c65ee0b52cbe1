#pragma once
// A folder of our own beside an archive, open to its owner only, in which the new archive is
// built (or a restore unpacks before it puts the files in place): nobody else can open it there
// before its mode is narrowed. It is locked while it lives, which tells a later process that it
// is not stale (see RemoveStaleBuildFolders and FinishStaleBuildFolders).
#include <functional>
#include <string>

namespace kzip {

class BuildFolder {
public:
    // A backup's build folder is named this and six random characters.
    static constexpr const char* ArchivePrefix = ".kvb";

    // Removes the stale build folders of backups beside the file first; the new folder is
    // named Prefix and six random characters.
    explicit BuildFolder(const std::string& besideFile, const std::string& prefix = ArchivePrefix);
    // Removes the folder with what is left in it, unless it is kept.
    ~BuildFolder();
    BuildFolder(const BuildFolder&) = delete;
    BuildFolder& operator=(const BuildFolder&) = delete;

    // Empty when the folder could not be made; error() says why.
    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }

    // Leaves the folder and what is in it for a later process to finish.
    void keep() { kept_ = true; }

private:
    std::string path_;
    std::string error_;
    int lock_ = -1;
    bool kept_ = false;
};

// Called with a stale build folder, open and locked; true when it may be emptied and removed.
using StaleFolderFinish = std::function<bool(int folderFd)>;

// Hands every folder in Folder named Prefix and six characters whose owner is gone (its lock
// can be taken) to Finish, and removes those it is done with.
void FinishStaleBuildFolders(const std::string& folder, const std::string& prefix,
                             const StaleFolderFinish& finish);

} // namespace kzip
