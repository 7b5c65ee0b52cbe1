#pragma once
// A folder of our own beside an archive, open to its owner only, in which the new archive is
// built (or a restore unpacks before it puts the files in place): nobody else can open it there
// before its mode is narrowed. It is locked while it lives,
// which tells a later backup that it is not stale (see RemoveStaleBuildFolders).
#include <string>

namespace kzip {

class BuildFolder {
public:
    // Removes the stale build folders beside the file first.
    explicit BuildFolder(const std::string& besideFile);
    // Removes the folder with what is left in it.
    ~BuildFolder();
    BuildFolder(const BuildFolder&) = delete;
    BuildFolder& operator=(const BuildFolder&) = delete;

    // Empty when the folder could not be made; error() says why.
    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }

private:
    std::string path_;
    std::string error_;
    int lock_ = -1;
};

} // namespace kzip
