#pragma once
// A shared library of ours opened at run time, for the parts that pull large libraries of their
// own (the mail transfers, the sound player, the archive code, the password hashing) and are not
// needed until first used. Each module exports one C function; a module whose code is mapped
// stays mapped until the program ends, since the libraries it pulls in register exit handlers of
// their own.
#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

namespace win32 {

class LoadedModule {
public:
    LoadedModule() = default;
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // The file name in the program's library folder (bin/../lib/kavio5 in the build tree and when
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

// A module's table of functions T, loaded at the first call from any thread. T's first member is
// `int version`; a table is used only when it says the version asked for and `complete` finds
// every function in it. Why a module cannot be used is kept, and logged once.
template <class T>
class ModuleTable {
public:
    using Factory = const T*(int version);
    struct Kind {
        const char* fileName;   // in the program's library folder
        const char* exportName; // the factory
        int version;
        bool (*complete)(const T& table);
        const char* unusable; // the log line's start: what the program goes without
    };

    // The module at that path; by default the one in the program's library folder.
    explicit ModuleTable(const Kind& kind) : ModuleTable(kind, LoadedModule::BesideProgram(kind.fileName)) {}
    ModuleTable(const Kind& kind, std::string path) : kind_(kind), path_(std::move(path)) {}
    // A factory linked into the program, for builds that cannot load modules.
    ModuleTable(const Kind& kind, Factory* linked) : kind_(kind), linked_(linked) {}

    // The table, or null when the module cannot be used.
    const T* Functions() {
        std::lock_guard lock(mutex_);
        if (tried_)
            return table_;
        tried_ = true;
        Factory* factory = linked_;
        if (!factory)
            if (std::optional<std::string> failed = module_.Open(path_, kind_.exportName, factory))
                error_ = *failed;
        if (factory) {
            const T* table = factory(kind_.version);
            if (table && table->version == kind_.version && kind_.complete(*table))
                return table_ = table;
            error_ = path_ + " is of another version";
            module_.Close();
        }
        std::fprintf(stderr, "kavio: %s: %s\n", kind_.unusable, error_.c_str());
        return nullptr;
    }
    // Why the module cannot be used; empty before the first call to Functions.
    std::string Error() {
        std::lock_guard lock(mutex_);
        return error_;
    }

    // The table of the kind in force: the program's own, or one put in force (not owned) while an
    // InForce lives, as tests do.
    static ModuleTable& Current(const Kind& kind) {
        static ModuleTable own(kind);
        ModuleTable* installed = slot().load();
        return installed ? *installed : own;
    }
    class InForce {
    public:
        explicit InForce(ModuleTable* table) : previous_(slot().exchange(table)) {}
        ~InForce() { slot().exchange(previous_); }
        InForce(const InForce&) = delete;
        InForce& operator=(const InForce&) = delete;

    private:
        ModuleTable* previous_;
    };

private:
    static std::atomic<ModuleTable*>& slot() {
        static std::atomic<ModuleTable*> installed{nullptr};
        return installed;
    }

    Kind kind_;
    std::string path_;
    Factory* linked_ = nullptr;
    std::mutex mutex_;
    LoadedModule module_;
    const T* table_ = nullptr;
    bool tried_ = false;
    std::string error_;
};

} // namespace win32
