#pragma once
// The files an installer would put beside the program (skins, sounds, the first kavio.ini):
// the build installs them in the program's share folder, and start-up copies what is missing
// into the client folder.
#include <string>

#include "ShareFolder.h"

namespace KAVIOShareFiles {

// Names the share folder instead of the places below; tests set it.
inline constexpr const char* ShareFolderVariable = ShareFolder::Variable;

// The program's share folder (ShareFolder::Path), with a trailing "/".
std::string ShareFolder();

struct Installed {
    int Copied = 0;
    // The first file or folder of appFolder that could not be made (relative to it, empty for
    // appFolder itself) and why, as an errno value; 0 when nothing failed.
    std::string Failed;
    int Error = 0;
};

// Copies every file of shareFolder's tree that is missing in appFolder. A file or folder that
// exists there, even as a link, is left alone and nothing is written through a link; links in
// the share folder are not copied. New folders are the owner's only (0700), new files too
// (0600). A failure leaves that file out and goes on with the others.
Installed InstallMissing(const std::string& shareFolder, const std::string& appFolder);

// What the user is told when appFolder could not take the files: what, where, why, and what
// to do about it.
std::string FailureText(const Installed& Outcome, const std::string& appFolder);

} // namespace KAVIOShareFiles
