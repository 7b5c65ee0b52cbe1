/*
 * Opens one of the program's shared libraries by absolute path with dlopen and finds its export
 * with dlsym. BesideProgram builds that path from the program's own location read from
 * /proc/self/exe, and openExport closes the library again when the export is missing.
 */
#include "LoadedModule.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#ifndef KAVIO_MODULE_DIR
// This path is relative to the folder holding the program; a build may define its own.
#define KAVIO_MODULE_DIR "../lib/kavio5"
#endif

namespace win32 {

LoadedModule::~LoadedModule() {
    Close();
}

std::string LoadedModule::BesideProgram(const std::string& fileName) {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || program.empty())
        return fileName;
    return (program.parent_path() / KAVIO_MODULE_DIR / fileName).lexically_normal().string();
}

std::optional<std::string> LoadedModule::Open(const std::string& path) {
    Close();
    if (!std::filesystem::path(path).is_absolute())
        return path + " is not an absolute path";
    // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here rather than
    // later; RTLD_NODELETE keeps the code mapped after dlclose.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!h) {
        const char* why = dlerror();
        return why ? std::string(why) : path + " could not be loaded";
    }
    handle_ = h;
    return std::nullopt;
}

void LoadedModule::Close() {
    if (handle_)
        dlclose(handle_);
    handle_ = nullptr;
}

std::optional<std::string> LoadedModule::openExport(const std::string& path, const char* name, void*& found) {
    found = nullptr;
    if (std::optional<std::string> failed = Open(path))
        return failed;
    found = dlsym(handle_, name);
    if (found)
        return std::nullopt;
    Close();
    return path + " lacks " + name;
}

} // namespace win32
