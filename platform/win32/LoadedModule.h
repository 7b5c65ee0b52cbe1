#pragma once
// A shared library of ours opened at run time, for the parts that pull large libraries of their
// own (the mail transfers, the sound player) and are not needed until first used. Each module
// exports one C function; a module whose code is mapped stays mapped until the program ends,
// since the libraries it pulls in register exit handlers of their own.
#include <optional>
#include <string>

namespace win32 {

class LoadedModule {
public:
    LoadedModule() = default;
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // The file name in the program's library folder (bin/../lib in the build tree and when
    // installed), or the bare name when the program's own path is unknown.
    static std::string BesideProgram(const std::string& fileName);

    // Loads the module; on failure a text saying why, and nothing loaded. Absolute paths only:
    // a bare name would search the loader's path.
    std::optional<std::string> Open(const std::string& path);
    void Close();
    bool Loaded() const { return handle_ != nullptr; }

    // Loads the module and finds its one export, the factory; on failure a text saying why, and
    // nothing loaded.
    template <class F>
    std::optional<std::string> Open(const std::string& path, const char* factoryName, F*& factory) {
        void* found = nullptr;
        std::optional<std::string> failed = openExport(path, factoryName, found);
        factory = reinterpret_cast<F*>(found);
        return failed;
    }

private:
    std::optional<std::string> openExport(const std::string& path, const char* name, void*& found);

    void* handle_ = nullptr;
};

} // namespace win32
