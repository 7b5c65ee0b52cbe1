/*
 * Builds the list of module files a loader must refuse, each given as a name and a function that
 * yields its path from a folder made by UnusableModuleFolder and the module's file name.
 */
#include "UnusableModules.h"

#include <dlfcn.h>
#include <unistd.h>

namespace kavio::test {

namespace {

constexpr char NotALibrary[] = "text.so";

// A library of the system that is no module of ours.
std::string systemLibrary() {
    Dl_info info{};
    // dladdr on getpid's address names the shared library that holds it; when that lookup fails,
    // the path is empty.
    dladdr(reinterpret_cast<const void*>(&::getpid), &info);
    return info.dli_fname ? info.dli_fname : "";
}

} // namespace

UnusableModuleFolder::UnusableModuleFolder() {
    writeFile(path() / NotALibrary, "not a library");
}

std::vector<UnusableModule> UnusableModules(std::vector<UnusableModule> more) {
    std::vector<UnusableModule> cases = {
        {"Missing", [](const TempDir& d, const std::string& file) { return d.file(file); }},
        {"NotALibrary", [](const TempDir& d, const std::string&) { return d.file(NotALibrary); }},
        {"WithoutTheExport", [](const TempDir&, const std::string&) { return systemLibrary(); }},
        {"RelativePath", [](const TempDir&, const std::string& file) { return file; }},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    return cases;
}

} // namespace kavio::test
