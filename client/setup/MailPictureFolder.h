#pragma once
// A folder of its own for the pictures of one mail: made with a unique name inside a parent
// folder (owner only), removed with everything in it when the last holder lets it go. Windows
// that send at the same time never meet over a file name. In the client folder it is made
// through the folder the client holds (HeldFolder) and reached through its own descriptor, so it
// is never made in another account's folder at that path, and its pictures stay where they were
// written wherever the client folder is moved meanwhile.
#include "UniqueFd.h"

#include <string>

class TMailPictureFolder {
public:
    // Empty Path() when the folder could not be made.
    explicit TMailPictureFolder(const std::string& parentFolder);
    ~TMailPictureFolder();
    TMailPictureFolder(const TMailPictureFolder&) = delete;
    TMailPictureFolder& operator=(const TMailPictureFolder&) = delete;

    // With a trailing "/".
    const std::string& Path() const { return path_; }
    // Path() + the base name of name; "" for a name that is no plain file name.
    std::string File(const std::string& name) const;

private:
    win32::UniqueFd parent_; // held for the removal
    win32::UniqueFd folder_; // what Path() leads through
    std::string name_;       // in parent_
    std::string path_;
};
