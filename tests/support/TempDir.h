#pragma once
// A fresh folder for one test, removed with everything in it when the test ends.
#include <filesystem>
#include <optional>
#include <string>

namespace kavio::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The folder with a trailing "/", as the client's folder routines hand it out.
    std::string folder() const { return path_.string() + "/"; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Points KAVIO_HOME and KAVIO_REGISTRY_DIR at fresh folders for the life of the object.
class TempHome {
public:
    TempHome();
    ~TempHome();
    const TempDir& app() const { return app_; }
    const TempDir& registry() const { return registry_; }

private:
    TempDir app_;
    TempDir registry_;
    std::string oldHome_, oldRegistry_;
    bool hadHome_ = false, hadRegistry_ = false;
};

// Sets an environment variable, or removes it when given no value, for the life of the object.
class ScopedVariable {
public:
    ScopedVariable(std::string name, const std::optional<std::string>& value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string name_, old_;
    bool had_ = false;
};

// Reads a whole file as bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& p);
// Writes bytes to a file, replacing it.
void writeFile(const std::filesystem::path& p, const std::string& bytes);

} // namespace kavio::test
