#pragma once
// Files that a module loader must refuse, each with a reason and never a crash: a missing file,
// a file that is no library, a library without the module's export, and a bare name (which would
// search the loader's path). A test adds its own module of another version where it has one.
#include "TempDir.h"

#include <ostream>
#include <string>
#include <vector>

namespace kavio::test {

struct UnusableModule {
    const char* name;
    // The file to load, given a folder made by UnusableModuleFolder and the module's file name.
    std::string (*path)(const TempDir& folder, const std::string& moduleFile);
};
inline void PrintTo(const UnusableModule& m, std::ostream* os) {
    *os << m.name;
}

// A folder that holds a file that is no library.
class UnusableModuleFolder : public TempDir {
public:
    UnusableModuleFolder();
};

// The cases above, with more of a test's own after them.
std::vector<UnusableModule> UnusableModules(std::vector<UnusableModule> more = {});

} // namespace kavio::test
