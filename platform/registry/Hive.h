#pragma once
// One hive in memory: its keys, each with its values, and the text form it is stored in.
// Key paths and value names compare without regard to ASCII case and keep the case they
// were first given.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace registry {

struct RegistryValue {
    std::string name;
    std::variant<std::string, std::uint32_t> data;
};

class Hive {
public:
    // The path with empty parts dropped: "\A\\B\" is "A\B".
    static std::string normalizePath(std::string_view path);

    bool hasKey(std::string_view path) const;
    // Adds the key and every key above it that is missing.
    void createKey(std::string_view path);

    // Nothing when the key or the value is missing.
    const RegistryValue* value(std::string_view path, std::string_view name) const;
    // Sets the value, creating the key when it is missing.
    void setValue(std::string_view path, const std::string& name,
                  std::variant<std::string, std::uint32_t> data);
    // False when there was no such value.
    bool deleteValue(std::string_view path, std::string_view name);

    std::vector<std::string> valueNames(std::string_view path) const;
    std::vector<std::string> subKeyNames(std::string_view path) const;

    std::string serialize() const;
    // Lines that cannot be read are skipped, so a damaged line costs only itself.
    static Hive parse(std::string_view text);

private:
    struct Key {
        std::string path; // as first given
        std::vector<RegistryValue> values;
    };
    static std::string fold(std::string_view s);
    Key* find(std::string_view path);
    const Key* find(std::string_view path) const;

    std::map<std::string, Key> keys_; // by folded path
};

} // namespace registry
