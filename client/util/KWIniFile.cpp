/*
 * Holds an ini file as its original text cut into lines, each a view of its text plus its own line
 * end, so Text returns untouched lines byte for byte. parse records where the section headers lie
 * and what they are named; findSection, cached by lowered name, and findKey then locate a value by
 * position. Writes replace or insert views onto new text held in written_, and WriteString also
 * records the change in changes_ so it can be applied again later to the file as it stands then.
 * Open lays kept bytes or kept changes from UnsavedFiles over what is on disk.
 */
#include "KWIniFile.h"

#include "AtomicFile.h"
#include "UnsavedFiles.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace {

constexpr std::string_view Bom = "\xEF\xBB\xBF";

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

std::string lowerName(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = lowerAscii(c);
    return out;
}

// The name of a "[Section]" line; nothing when the line is not one.
std::optional<std::string_view> sectionName(std::string_view line) {
    std::string_view t = trim(line);
    if (t.empty() || t.front() != '[')
        return std::nullopt;
    t.remove_prefix(1);
    size_t close = t.find(']');
    return trim(close == std::string_view::npos ? t : t.substr(0, close));
}

// Where the line that starts at pos ends: its first CR or LF, npos for none.
size_t lineEnd(std::string_view data, size_t pos) {
    for (size_t i = pos; i < data.size(); ++i)
        if (data[i] == '\n' || data[i] == '\r')
            return i;
    return std::string_view::npos;
}

// The line without the byte order mark a file may begin with.
std::string_view withoutBom(std::string_view line) {
    return line.substr(0, Bom.size()) == Bom ? line.substr(Bom.size()) : line;
}

bool parseInteger(std::string_view s, int32_t& result) {
    // Hex after "0x" allows up to 32 bits and wraps into the signed range: "0xFFFFFFFF" gives -1.
    // A bare "0x" is too short for this branch and then fails as a decimal on its "x".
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
    // A lone sign or an empty value is no number.
    if (s.empty())
        return false;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
        // The limit INT32_MAX + 1 admits "-2147483648"; "2147483648" passes the loop and is
        // refused by the check after the sign.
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

TKWIniFile::TKWIniFile() : TKWIniFile(std::string()) {}

// The text lies on the heap behind original_, so the views in lines_ stay valid when the object is
// moved, as Open and openForReading do.
TKWIniFile::TKWIniFile(std::string text) : original_(std::make_unique<const std::string>(std::move(text))) {
    parse();
}

std::optional<TKWIniFile> TKWIniFile::Open(const std::string& fileName) {
    // A write the folder refused reads as it was meant to be written.
    if (const std::string* kept = UnsavedFiles::KeptBytes(fileName))
        return TKWIniFile(*kept);
    // Kept whole bytes stand in for the disk; kept changes are laid over what was read. When the
    // disk read fails, the result is nothing even if changes are kept.
    std::optional<TKWIniFile> ini = OnDisk(fileName);
    const TIniChanges* kept = UnsavedFiles::KeptChanges(fileName);
    if (ini && kept)
        ini->Apply(*kept);
    return ini;
}

std::optional<TKWIniFile> TKWIniFile::OnDisk(const std::string& fileName) {
    std::optional<std::string> data = AtomicFile::ReadAll(fileName);
    // A missing file gives an empty ini that writes can fill; any other read failure gives
    // nothing.
    if (!data && errno != ENOENT)
        return std::nullopt;
    return TKWIniFile(data ? std::move(*data) : std::string());
}

void TKWIniFile::parse() {
    std::string_view data = *original_;
    // New lines take the file's own line end: LF in a file of LF lines only, else CR LF.
    eol_ = (data.find("\r\n") == std::string_view::npos && data.find('\n') != std::string_view::npos)
               ? std::string_view("\n")
               : std::string_view("\r\n");
    lines_.reserve(static_cast<size_t>(std::count(data.begin(), data.end(), '\n')) + 1);
    size_t pos = 0;
    while (pos < data.size()) {
        size_t end = lineEnd(data, pos);
        Line line;
        if (end == std::string_view::npos) {
            line = {data.substr(pos), {}};
            pos = data.size();
        } else {
            // CR LF counts as one line end, and a CR or LF alone also ends a line: "a\r\nb\rc"
            // gives "a", "b" and "c", the last with an empty eol.
            size_t eolLen = (data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n') ? 2 : 1;
            line = {data.substr(pos, end - pos), data.substr(end, eolLen)};
            pos = end + eolLen;
        }
        // Only the first line may start with the byte order mark, so only there is the header
        // looked for behind it.
        if (auto name = sectionName(lines_.empty() ? withoutBom(line.text) : line.text)) {
            headers_.push_back(lines_.size());
            names_.push_back(*name);
        }
        lines_.push_back(line);
    }
}

std::optional<size_t> TKWIniFile::findSection(std::string_view section) const {
    // Lookups, misses included, are cached by the ASCII-lowercased name, and the first header that
    // SameName matches wins; set updates the entry when it adds the section.
    auto [it, isNew] = found_.try_emplace(lowerName(section));
    if (isNew)
        for (size_t i = 0; i < names_.size() && !it->second; ++i)
            if (TIniChanges::SameName(names_[i], section))
                it->second = i;
    return it->second;
}

// A section ends at the next header or at the end of the file.
size_t TKWIniFile::sectionEnd(size_t ordinal) const {
    return ordinal + 1 < headers_.size() ? headers_[ordinal + 1] : lines_.size();
}

// Searches only between the section's header and the next one, so lines before the first header
// are never found as keys. The first match wins, and equals is the position of the first "=" in
// the untrimmed line.
std::optional<TKWIniFile::KeyPlace> TKWIniFile::findKey(size_t ordinal, std::string_view key) const {
    // Comment lines and lines without "=" are no keys.
    for (size_t i = headers_[ordinal] + 1; i < sectionEnd(ordinal); ++i) {
        std::string_view text = lines_[i].text;
        std::string_view t = trim(text);
        if (t.empty() || t.front() == ';')
            continue;
        size_t equals = text.find('=');
        if (equals != std::string_view::npos && TIniChanges::SameName(trim(text.substr(0, equals)), key))
            return KeyPlace{i, equals};
    }
    return std::nullopt;
}

std::string_view TKWIniFile::keep(std::string text) {
    // Stores the new text in written_ and returns a view of the stored copy, which lines_ then
    // holds in place of a view into original_.
    return written_.emplace_back(std::move(text));
}

std::string TKWIniFile::ReadString(std::string_view section, std::string_view key,
                                   const std::string& Default) const {
    std::optional<size_t> ordinal = findSection(section);
    std::optional<KeyPlace> place = ordinal ? findKey(*ordinal, key) : std::nullopt;
    if (!place)
        return Default;
    // The value after the first "=", trimmed: "Size = 12 " gives "12"; an empty value gives
    // Default, as a missing key does.
    std::string_view value = trim(lines_[place->line].text.substr(place->equals + 1));
    return value.empty() ? Default : std::string(value);
}

int32_t TKWIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t Default) const {
    std::optional<size_t> ordinal = findSection(section);
    std::optional<KeyPlace> place = ordinal ? findKey(*ordinal, key) : std::nullopt;
    int32_t result = 0;
    if (place && parseInteger(trim(lines_[place->line].text.substr(place->equals + 1)), result))
        return result;
    return Default;
}

bool TKWIniFile::ReadBool(std::string_view section, std::string_view key, bool Default) const {
    // 3 stands for a missing or unparsable value, so a stored 3 also reads as Default; values such
    // as 0, 2 or -1 read as false.
    int32_t v = ReadInteger(section, key, 3);
    if (v == 3)
        return Default;
    return v == 1;
}

bool TKWIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    // One line break ends an ini value; what follows would turn into lines of its own.
    value = value.substr(0, value.find_first_of("\r\n"));
    // set refuses an empty section or key; only a value that was actually set is recorded in
    // changes_.
    if (!set(section, key, value))
        return false;
    changes_.Set(section, key, value);
    return true;
}

void TKWIniFile::Apply(const TIniChanges& changes) {
    // Uses set rather than WriteString, so applying kept changes adds nothing to changes_.
    for (const TIniChanges::Change& c : changes.List())
        set(c.Section, c.Key, c.Value);
}

bool TKWIniFile::set(std::string_view section, std::string_view key, std::string_view value) {
    if (section.empty() || key.empty())
        return false;
    std::optional<size_t> ordinal = findSection(section);
    if (!ordinal) {
        // A last line without a line end gets one, so the new header starts a line of its own.
        if (!lines_.empty() && lines_.back().eol.empty())
            lines_.back().eol = eol_;
        std::string_view header = keep("[" + std::string(section) + "]");
        // The new section's ordinal replaces any cached miss for its name.
        found_[lowerName(section)] = headers_.size();
        headers_.push_back(lines_.size());
        names_.push_back(*sectionName(header));
        lines_.push_back({header, eol_});
        lines_.push_back({keep(std::string(key) + "=" + std::string(value)), eol_});
        return true;
    }
    if (std::optional<KeyPlace> place = findKey(*ordinal, key)) {
        Line& line = lines_[place->line];
        // Keeps the key and its spacing up to "=": "Size = 12" set to 14 becomes "Size =14".
        line.text = keep(std::string(line.text.substr(0, place->equals + 1)) + std::string(value));
        return true;
    }
    // After the section's last non-blank line, so blank lines before the next section stay there.
    size_t after = headers_[*ordinal];
    for (size_t i = after + 1; i < sectionEnd(*ordinal); ++i)
        if (!trim(lines_[i].text).empty())
            after = i;
    if (lines_[after].eol.empty())
        lines_[after].eol = eol_;
    lines_.insert(lines_.begin() + static_cast<long>(after) + 1,
                  {keep(std::string(key) + "=" + std::string(value)), eol_});
    // Headers after the inserted line move one line down; ordinals, and so the cached entries,
    // stay as they are.
    for (size_t i = *ordinal + 1; i < headers_.size(); ++i)
        ++headers_[i];
    return true;
}

bool TKWIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    return WriteString(section, key, std::to_string(value));
}

bool TKWIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    return WriteInteger(section, key, value ? 1 : 0);
}

std::string TKWIniFile::Text() const {
    std::string out;
    out.reserve(original_->size() + 64 * written_.size());
    for (const Line& line : lines_)
        out.append(line.text).append(line.eol);
    return out;
}

bool TKWIniFile::Save(const std::string& fileName) const {
    // Writes every line, changed or not, through AtomicFile::Replace; changes_ is left as it is.
    return AtomicFile::Replace(fileName, Text());
}
