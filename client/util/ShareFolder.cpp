#include "ShareFolder.h"

#include "KWFiles.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace ShareFolder {

std::string Path() {
    if (const char* dir = std::getenv(Variable); dir && *dir)
        return KWFiles::AddBackslash(dir);
    std::error_code ec;
    const std::string module = KWFiles::ModuleFolder();
    if (!module.empty()) {
        const std::filesystem::path beside = std::filesystem::path(module) / ".." / "share" / "kavio";
        if (std::filesystem::is_directory(beside, ec))
            return KWFiles::AddBackslash(beside.lexically_normal().string());
    }
    return KWFiles::AddBackslash(KAVIO_SOURCE_SHARE);
}

std::string HelpFolder() {
    return Path() + "help";
}

} // namespace ShareFolder
