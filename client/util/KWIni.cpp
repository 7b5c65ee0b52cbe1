#include "KWIni.h"

#include "AtomicFile.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace KWIni {

namespace {

// One line of the file as it stands, with its own line end (empty on a last line without one).
struct Line {
    std::string_view text;
    std::string_view eol;
};

std::vector<Line> splitLines(std::string_view data) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < data.size()) {
        size_t end = data.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            lines.push_back({data.substr(pos), {}});
            break;
        }
        size_t eolLen = (data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n') ? 2 : 1;
        lines.push_back({data.substr(pos, end - pos), data.substr(end, eolLen)});
        pos = end + eolLen;
    }
    return lines;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

// The name of a "[Section]" line, or nothing when the line is not one.
bool sectionName(std::string_view line, std::string_view& name) {
    std::string_view t = trim(line);
    if (t.empty() || t.front() != '[')
        return false;
    t.remove_prefix(1);
    size_t close = t.find(']');
    name = trim(close == std::string_view::npos ? t : t.substr(0, close));
    return true;
}

// Splits a "key=value" line; comment lines and lines without "=" are not keys.
bool keyLine(std::string_view line, std::string_view& key, size_t& equals) {
    std::string_view t = trim(line);
    if (t.empty() || t.front() == ';')
        return false;
    equals = line.find('=');
    if (equals == std::string_view::npos)
        return false;
    key = trim(line.substr(0, equals));
    return true;
}

// Where a key stands in the file: the line index of its section header and of the key.
struct Found {
    long section = -1;    // header line, -1 when the section is missing
    long sectionEnd = -1; // one past the last line of the section
    long key = -1;        // the key's line, -1 when missing
    size_t equals = 0;    // offset of "=" in the key's line
};

Found locate(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
    Found f;
    bool inSection = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view text = lines[i].text;
        if (i == 0 && text.substr(0, 3) == "\xEF\xBB\xBF")
            text.remove_prefix(3);
        std::string_view name;
        if (sectionName(text, name)) {
            if (inSection) {
                f.sectionEnd = static_cast<long>(i);
                return f;
            }
            if (f.section < 0 && sameName(name, section)) {
                inSection = true;
                f.section = static_cast<long>(i);
            }
            continue;
        }
        std::string_view k;
        size_t eq = 0;
        if (inSection && f.key < 0 && keyLine(text, k, eq) && sameName(k, key)) {
            f.key = static_cast<long>(i);
            f.equals = eq + (text.data() - lines[i].text.data());
        }
    }
    if (inSection)
        f.sectionEnd = static_cast<long>(lines.size());
    return f;
}

bool lookup(const std::string& file, const std::string& section, const std::string& key, std::string& value) {
    std::optional<std::string> data = AtomicFile::ReadAll(file);
    if (!data)
        return false;
    std::vector<Line> lines = splitLines(*data);
    Found f = locate(lines, section, key);
    if (f.key < 0)
        return false;
    value = std::string(trim(lines[static_cast<size_t>(f.key)].text.substr(f.equals + 1)));
    return true;
}

// One line break ends an ini value; what follows would turn into lines of its own.
std::string_view oneLine(std::string_view value) {
    return value.substr(0, value.find_first_of("\r\n"));
}

bool store(const std::string& file, const std::string& section, const std::string& key,
           std::string_view value) {
    if (section.empty() || key.empty())
        return false;
    value = oneLine(value);
    std::string data;
    if (::access(file.c_str(), F_OK) == 0) {
        std::optional<std::string> old = AtomicFile::ReadAll(file);
        if (!old)
            return false;
        data = std::move(*old);
    }
    std::string_view eol = "\r\n";
    if (data.find("\r\n") == std::string::npos && data.find('\n') != std::string::npos)
        eol = "\n";

    std::vector<Line> lines = splitLines(data);
    Found f = locate(lines, section, key);
    std::string out;
    out.reserve(data.size() + section.size() + key.size() + value.size() + 8);
    auto keyText = [&] { return key + "=" + std::string(value); };

    if (f.key >= 0) {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (static_cast<long>(i) == f.key)
                out.append(lines[i].text.substr(0, f.equals + 1)).append(value);
            else
                out.append(lines[i].text);
            out.append(lines[i].eol);
        }
    } else if (f.section >= 0) {
        // After the section's last non-blank line, so blank lines before the next section stay there.
        size_t after = static_cast<size_t>(f.section);
        for (size_t i = after + 1; i < static_cast<size_t>(f.sectionEnd); ++i)
            if (!trim(lines[i].text).empty())
                after = i;
        for (size_t i = 0; i < lines.size(); ++i) {
            out.append(lines[i].text);
            out.append(lines[i].eol.empty() && i == after ? eol : lines[i].eol);
            if (i == after)
                out.append(keyText()).append(eol);
        }
    } else {
        out = data;
        if (!out.empty() && out.back() != '\n' && out.back() != '\r')
            out.append(eol);
        out.append("[").append(section).append("]").append(eol);
        out.append(keyText()).append(eol);
    }
    return AtomicFile::Replace(file, out);
}

bool parseInteger(std::string_view s, int32_t& result) {
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        uint64_t v = 0;
        for (char c : s) {
            int d = (c >= '0' && c <= '9')   ? c - '0'
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                             : -1;
            if (d < 0)
                return false;
            v = v * 16 + static_cast<uint64_t>(d);
            if (v > 0xFFFFFFFFu)
                return false;
        }
        result = static_cast<int32_t>(static_cast<uint32_t>(v));
        return true;
    }
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty())
        return false;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
        if (v > int64_t{INT32_MAX} + 1)
            return false;
    }
    v = negative ? -v : v;
    if (v > INT32_MAX)
        return false;
    result = static_cast<int32_t>(v);
    return true;
}

} // namespace

int32_t ReadInteger(const std::string& file, const std::string& section, const std::string& key,
                    int32_t Default) {
    std::string value;
    int32_t result = 0;
    if (lookup(file, section, key, value) && parseInteger(value, result))
        return result;
    return Default;
}

std::string ReadString(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& Default) {
    std::string value;
    if (lookup(file, section, key, value) && !value.empty())
        return value;
    return Default;
}

bool ReadBool(const std::string& file, const std::string& section, const std::string& key, bool Default) {
    int32_t v = ReadInteger(file, section, key, 3);
    if (v == 3)
        return Default;
    return v == 1;
}

bool WriteInteger(const std::string& file, const std::string& section, const std::string& key,
                  int32_t value) {
    return store(file, section, key, std::to_string(value));
}

bool WriteString(const std::string& file, const std::string& section, const std::string& key,
                 const std::string& value) {
    return store(file, section, key, value);
}

bool WriteBool(const std::string& file, const std::string& section, const std::string& key, bool value) {
    return WriteInteger(file, section, key, value ? 1 : 0);
}

} // namespace KWIni
