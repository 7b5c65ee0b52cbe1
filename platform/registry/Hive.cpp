/*
 * Keeps a hive as a map from case-folded, normalized key paths to keys, each holding its
 * first-given path and its values in insertion order. Every lookup normalizes and folds the path,
 * so "\Foo\Bar" and "foo\bar" reach the same key. serialize writes a header line, then a "[path]"
 * line per key followed by "name=sz:text" or "name=dword:hex" lines, every part escaped; parse
 * reads that form back through setValue.
 */
#include "Hive.h"

#include <algorithm>
#include <cstdio>

namespace registry {

namespace {

constexpr std::string_view kHeader = "; KAVIO registry hive";

bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// Escapes the bytes that carry meaning in the text form (and every control byte) as %XX,
// so names and values of any bytes survive a round trip.
std::string escape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (unsigned char c : s) {
        // '=' splits name from data, ';' starts a comment line, '[' and ']' mark a key line, '%'
        // starts an escape and a newline would end the line early: "a=b" becomes "a%3Db".
        if (c < 0x20 || c == 0x7f || c == '%' || c == '=' || c == '[' || c == ']' || c == ';') {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // A '%' needs two more characters: "%4" at the end fails, while "%41" gives 'A'.
        if (i + 2 >= s.size())
            return std::nullopt;
        const int hi = hexDigit(s[i + 1]), lo = hexDigit(s[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += char(hi * 16 + lo);
        i += 2;
    }
    return out;
}

std::optional<std::uint32_t> parseDword(std::string_view s) {
    // At most eight hex digits, so the value always fits in 32 bits; either letter case is
    // accepted.
    if (s.empty() || s.size() > 8)
        return std::nullopt;
    std::uint32_t v = 0;
    for (char c : s) {
        const int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        v = v * 16 + std::uint32_t(d);
    }
    return v;
}

// A top-level path has the empty string as its parent, which stands for the root.
std::string parentOf(const std::string& path) {
    const auto cut = path.rfind('\\');
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

} // namespace

std::string Hive::normalizePath(std::string_view path) {
    std::string out;
    std::size_t start = 0;
    // "<=" lets the part after the last backslash be appended; an empty path yields the empty
    // string, the root.
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start) {
            if (!out.empty())
                out += '\\';
            out.append(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return out;
}

std::string Hive::fold(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

Hive::Key* Hive::find(std::string_view path) {
    auto it = keys_.find(fold(normalizePath(path)));
    return it == keys_.end() ? nullptr : &it->second;
}

const Hive::Key* Hive::find(std::string_view path) const {
    auto it = keys_.find(fold(normalizePath(path)));
    return it == keys_.end() ? nullptr : &it->second;
}

bool Hive::hasKey(std::string_view path) const {
    // The root key always exists.
    return normalizePath(path).empty() || find(path) != nullptr;
}

void Hive::createKey(std::string_view path) {
    // Walks from the key up to its top-level ancestor: "A\B\C" adds "a\b\c", "a\b" and "a" where
    // missing, and try_emplace keeps the case of a key already there. The root's empty path adds
    // nothing.
    for (std::string p = normalizePath(path); !p.empty(); p = parentOf(p))
        keys_.try_emplace(fold(p), Key{p, {}});
}

const RegistryValue* Hive::value(std::string_view path, std::string_view name) const {
    const Key* key = find(path);
    if (!key)
        return nullptr;
    for (const RegistryValue& v : key->values)
        if (equalNoCase(v.name, name))
            return &v;
    return nullptr;
}

void Hive::setValue(std::string_view path, const std::string& name,
                    std::variant<std::string, std::uint32_t> data) {
    const std::string p = normalizePath(path);
    createKey(p);
    // createKey never adds the root, so this try_emplace is what creates the entry for the empty
    // path when a root value is set.
    Key& key = keys_.try_emplace(fold(p), Key{p, {}}).first->second;
    // Names match without regard to case, so setting replaces the data but keeps the name's first
    // spelling.
    for (RegistryValue& v : key.values) {
        if (equalNoCase(v.name, name)) {
            v.data = std::move(data);
            return;
        }
    }
    key.values.push_back({name, std::move(data)});
}

bool Hive::deleteValue(std::string_view path, std::string_view name) {
    Key* key = find(path);
    if (!key)
        return false;
    auto it = std::find_if(key->values.begin(), key->values.end(),
                           [&](const RegistryValue& v) { return equalNoCase(v.name, name); });
    if (it == key->values.end())
        return false;
    key->values.erase(it);
    return true;
}

std::vector<std::string> Hive::valueNames(std::string_view path) const {
    std::vector<std::string> names;
    if (const Key* key = find(path))
        for (const RegistryValue& v : key->values)
            names.push_back(v.name);
    return names;
}

std::vector<std::string> Hive::subKeyNames(std::string_view path) const {
    const std::string parent = fold(normalizePath(path));
    std::vector<std::string> names;
    for (const auto& [folded, key] : keys_) {
        // Only direct children match: with keys "a", "a\b" and "a\b\c", the parent "a" matches
        // just "a\b", whose last part is returned in its first-given case.
        if (!folded.empty() && parentOf(folded) == parent) {
            const auto cut = key.path.rfind('\\');
            names.push_back(cut == std::string::npos ? key.path : key.path.substr(cut + 1));
        }
    }
    return names;
}

std::string Hive::serialize() const {
    std::string out(kHeader);
    out += '\n';
    // The root key's line is "[]".
    auto writeKey = [&out](const Key& key) {
        out += '[';
        out += escape(key.path);
        out += "]\n";
        for (const RegistryValue& v : key.values) {
            out += escape(v.name);
            if (const auto* s = std::get_if<std::string>(&v.data)) {
                out += "=sz:";
                out += escape(*s);
            } else {
                char buf[16];
                // Eight lowercase hex digits: 255 is written as "=dword:000000ff".
                std::snprintf(buf, sizeof buf, "=dword:%08x", unsigned(std::get<std::uint32_t>(v.data)));
                out += buf;
            }
            out += '\n';
        }
    };
    // The root has an entry only once a root value was set or a "[]" line was read, so find may
    // return null here.
    if (const Key* root = find(""))
        writeKey(*root);
    for (const auto& [folded, key] : keys_)
        if (!folded.empty())
            writeKey(key);
    return out;
}

Hive Hive::parse(std::string_view text) {
    Hive hive;
    std::optional<std::string> current; // the key the value lines belong to
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            // Any key line, even an unreadable one, ends the previous key, so values under a
            // damaged header are dropped rather than filed under the key before it.
            current.reset();
            if (line.back() != ']')
                continue;
            auto path = unescape(line.substr(1, line.size() - 2));
            if (!path)
                continue;
            current = normalizePath(*path);
            // Unlike createKey, this adds no missing parent keys; a repeated header keeps the
            // first spelling.
            hive.keys_.try_emplace(fold(*current), Key{*current, {}});
            continue;
        }
        if (!current)
            continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        auto name = unescape(line.substr(0, eq));
        const std::string_view data = line.substr(eq + 1);
        if (!name)
            continue;
        // Values go through setValue, so a repeated name later in the same key replaces the
        // earlier one; an unknown type or bad data skips the line.
        if (data.starts_with("sz:")) {
            if (auto s = unescape(data.substr(3)))
                hive.setValue(*current, *name, std::move(*s));
        } else if (data.starts_with("dword:")) {
            if (auto d = parseDword(data.substr(6)))
                hive.setValue(*current, *name, *d);
        }
    }
    return hive;
}

} // namespace registry
