#pragma once
// File helpers of the backup units beside those of KWFiles.
#include <string>

namespace uxaFiles {

// The backup program's own folder (that of its program file) with a trailing "/"; when the
// user may not write there, the user's documents folder instead, so that a backup proposed
// there can be saved.
std::string AppFolder();

} // namespace uxaFiles
