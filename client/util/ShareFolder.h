#pragma once
// The program's share folder: what an installer would put beside the program (skins, sounds,
// help, the first kavio.ini). The client and the backup program both find it here.
#include <string>

namespace ShareFolder {

// Names the share folder instead of the places below; tests set it.
inline constexpr const char* Variable = "KAVIO_SHARE_DIR";

// $KAVIO_SHARE_DIR when set; else ../share/kavio beside the program when it exists (an
// installed program); else the source tree's share/kavio (a program in the build tree).
// With a trailing "/".
std::string Path();
// The help's pages (one HTML page a topic) in the share folder; no trailing "/".
std::string HelpFolder();

} // namespace ShareFolder
