/*
 * A key handle holds only its root, normalized path and access; each call builds a HiveFile and
 * reads or updates the whole hive anew, so it sees other processes' writes and keeps no cache.
 * Reads give nothing when the hive cannot be read; writes go through update under the exclusive
 * lock.
 */
#include "RegistryKey.h"

#include <utility>

namespace registry {

std::optional<RegistryKey> RegistryKey::open(Root root, std::string_view path, Access access) {
    auto hive = HiveFile(root).read();
    if (!hive || !hive->hasKey(path))
        return std::nullopt;
    return RegistryKey(root, Hive::normalizePath(path), access);
}

std::optional<RegistryKey> RegistryKey::create(Root root, std::string_view path) {
    const std::string p = Hive::normalizePath(path);
    // update returns true when the change writes nothing, so an existing key is opened read-write
    // rather than refused; nothing comes back only when the hive cannot be read or stored.
    const bool stored = HiveFile(root).update([&p](Hive& hive) {
        if (hive.hasKey(p))
            return false;
        hive.createKey(p);
        return true;
    });
    if (!stored)
        return std::nullopt;
    return RegistryKey(root, p, Access::ReadWrite);
}

bool RegistryKey::keyExists(Root root, std::string_view path) {
    auto hive = HiveFile(root).read();
    return hive && hive->hasKey(path);
}

std::optional<std::string> RegistryKey::readString(std::string_view name) const {
    auto hive = HiveFile(root_).read();
    const RegistryValue* v = hive ? hive->value(path_, name) : nullptr;
    if (!v)
        return std::nullopt;
    // A dword value gives nothing here; values are not converted between types.
    if (const auto* s = std::get_if<std::string>(&v->data))
        return *s;
    return std::nullopt;
}

std::optional<std::uint32_t> RegistryKey::readDword(std::string_view name) const {
    auto hive = HiveFile(root_).read();
    const RegistryValue* v = hive ? hive->value(path_, name) : nullptr;
    if (!v)
        return std::nullopt;
    if (const auto* d = std::get_if<std::uint32_t>(&v->data))
        return *d;
    return std::nullopt;
}

bool RegistryKey::valueExists(std::string_view name) const {
    auto hive = HiveFile(root_).read();
    return hive && hive->value(path_, name) != nullptr;
}

std::vector<std::string> RegistryKey::valueNames() const {
    auto hive = HiveFile(root_).read();
    return hive ? hive->valueNames(path_) : std::vector<std::string>{};
}

std::vector<std::string> RegistryKey::subKeyNames() const {
    auto hive = HiveFile(root_).read();
    return hive ? hive->subKeyNames(path_) : std::vector<std::string>{};
}

bool RegistryKey::write(const std::string& name, std::variant<std::string, std::uint32_t> data) {
    if (access_ != Access::ReadWrite)
        return false;
    // The variant comparison counts only the same type and value as equal, so a dword 5 replaces a
    // string "5".
    return HiveFile(root_).update([&](Hive& hive) {
        // A value that holds this already leaves the file alone: no rewrite, no flush to disk.
        if (const RegistryValue* old = hive.value(path_, name); old && old->data == data)
            return false;
        // setValue recreates the key if it was deleted after this handle was opened.
        hive.setValue(path_, name, std::move(data));
        return true;
    });
}

bool RegistryKey::writeString(const std::string& name, const std::string& value) {
    return write(name, value);
}

bool RegistryKey::writeDword(const std::string& name, std::uint32_t value) {
    return write(name, value);
}

bool RegistryKey::deleteValue(std::string_view name) {
    if (access_ != Access::ReadWrite)
        return false;
    bool found = false;
    const bool stored = HiveFile(root_).update([&](Hive& hive) {
        found = hive.deleteValue(path_, name);
        return found;
    });
    // update also reports true when nothing changed, so found tells a missing value apart; an
    // unreadable hive fails before the lambda runs, leaving found false.
    return stored && found;
}

} // namespace registry
