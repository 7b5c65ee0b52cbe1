#pragma once
// An open key of the file-backed registry. Paths use "\" between key names; key and value
// names compare without regard to case. Every call reads the hive afresh, so values written
// by another process are seen at once; every write goes to disk before it returns (a write of
// the value a key holds already leaves the hive file untouched).
#include "HiveFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace registry {

enum class Access { Read, ReadWrite };

class RegistryKey {
public:
    // The key when it exists; nothing when it is missing or its hive cannot be read.
    static std::optional<RegistryKey> open(Root root, std::string_view path, Access access = Access::Read);
    // The key opened for reading and writing, created with the keys above it when missing.
    static std::optional<RegistryKey> create(Root root, std::string_view path);
    static bool keyExists(Root root, std::string_view path);

    Root root() const { return root_; }
    const std::string& path() const { return path_; }
    Access access() const { return access_; }

    // Nothing when the value is missing or holds the other type.
    std::optional<std::string> readString(std::string_view name) const;
    std::optional<std::uint32_t> readDword(std::string_view name) const;
    bool valueExists(std::string_view name) const;
    std::vector<std::string> valueNames() const;
    std::vector<std::string> subKeyNames() const;

    // False when the key was opened for reading or the hive could not be stored.
    bool writeString(const std::string& name, const std::string& value);
    bool writeDword(const std::string& name, std::uint32_t value);
    // False also when there was no such value.
    bool deleteValue(std::string_view name);

private:
    RegistryKey(Root root, std::string path, Access access)
        : root_(root), path_(std::move(path)), access_(access) {}
    bool write(const std::string& name, std::variant<std::string, std::uint32_t> data);

    Root root_;
    std::string path_;
    Access access_;
};

} // namespace registry
