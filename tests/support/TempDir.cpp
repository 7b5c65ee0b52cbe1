/*
 * Provides temporary folders that remove themselves, environment variables set for an object's
 * life, and whole-file reads and writes. swapEnv records a variable's prior value and whether it
 * existed. restoreEnv puts back exactly that, unsetting a variable that was absent. TempHome and
 * ScopedVariable pair the two in constructor and destructor.
 */
#include "TempDir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

namespace kavio::test {

namespace {
std::filesystem::path tempBase() {
    // An empty KAVIO_TEST_TMP counts as unset; a given one is created when missing.
    if (const char* t = std::getenv("KAVIO_TEST_TMP"); t && *t) {
        std::filesystem::create_directories(t);
        return t;
    }
    return std::filesystem::temp_directory_path();
}

void swapEnv(const char* name, const std::string& value, std::string& old, bool& had) {
    const char* v = std::getenv(name);
    had = v != nullptr;
    old = v ? v : "";
    ::setenv(name, value.c_str(), 1);
}

void restoreEnv(const char* name, const std::string& old, bool had) {
    if (had)
        ::setenv(name, old.c_str(), 1);
    else
        ::unsetenv(name);
}
} // namespace

TempDir::TempDir() {
    std::string pattern = (tempBase() / "kavio-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs a writable, NUL-terminated copy.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = buf.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ec);
}

TempHome::TempHome() {
    swapEnv("KAVIO_HOME", app_.path().string(), oldHome_, hadHome_);
    swapEnv("KAVIO_REGISTRY_DIR", registry_.path().string(), oldRegistry_, hadRegistry_);
}

TempHome::~TempHome() {
    restoreEnv("KAVIO_HOME", oldHome_, hadHome_);
    restoreEnv("KAVIO_REGISTRY_DIR", oldRegistry_, hadRegistry_);
}

ScopedVariable::ScopedVariable(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
    swapEnv(name_.c_str(), value.value_or(""), old_, had_);
    // No value unsets the variable, after its old state was recorded so the destructor can restore
    // it.
    if (!value)
        ::unsetenv(name_.c_str());
}

ScopedVariable::~ScopedVariable() {
    restoreEnv(name_.c_str(), old_, had_);
}

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace kavio::test
