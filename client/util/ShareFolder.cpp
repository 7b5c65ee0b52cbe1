/*
 * Picks the share folder in a fixed order: the environment variable, then an installed
 * share/kavio5 beside the program, then the source tree's folder given by KAVIO_SOURCE_SHARE.
 */
#include "ShareFolder.h"

#include "KWFiles.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace ShareFolder {

std::string Find(const char* variable, const std::string& programFolder, const std::string& sourceShare) {
    if (variable && *variable)
        return KWFiles::AddBackslash(variable);
    // With an error code, is_directory does not throw; a failure counts as absent and falls
    // through.
    std::error_code ec;
    if (!programFolder.empty()) {
        const std::filesystem::path beside =
            std::filesystem::path(programFolder) / ".." / "share" / InstalledName;
        if (std::filesystem::is_directory(beside, ec))
            return KWFiles::AddBackslash(beside.lexically_normal().string());
    }
    return KWFiles::AddBackslash(sourceShare);
}

std::string Path() {
    return Find(std::getenv(Variable), KWFiles::ModuleFolder(), KAVIO_SOURCE_SHARE);
}

std::string HelpFolder() {
    return Path() + "help";
}

} // namespace ShareFolder
