#pragma once
// The program's share folder: what an installer would put beside the program (skins, sounds,
// help, the first kavio.ini). The client and the backup program both find it here.
#include <string>

namespace ShareFolder {

// Names the share folder instead of the places below; tests set it.
inline constexpr const char* Variable = "KAVIO_SHARE_DIR";

// The installed share folder's name under <prefix>/share (CMakeLists.txt installs it there).
// Named after the program, never "kavio": under --prefix ~/.local, share/kavio is the default
// client folder, which an install must not write into nor a start take for the share folder.
inline constexpr const char* InstalledName = "kavio5";

// $KAVIO_SHARE_DIR when set; else ../share/kavio5 beside the program when it exists (an
// installed program); else the source tree's share/kavio (a program in the build tree).
// With a trailing "/".
std::string Path();
// Path's choice among given places: the variable's value (null or empty when unset), the
// program's folder (empty when unknown) and the source tree's share folder.
std::string Find(const char* variable, const std::string& programFolder, const std::string& sourceShare);
// The help's pages (one HTML page a topic) in the share folder; no trailing "/".
std::string HelpFolder();

} // namespace ShareFolder
