#pragma once
// An ini file held in memory: read from disk once, any number of values read or written,
// and written back in one atomic replace. The single-value routines of KWIni are this
// unit opened and, for a write, saved again around one call, so both read and write the
// same text the same way: every line that is not written keeps its bytes. What is written is
// also kept as changes (Changes), which an account's files are written with (UnsavedFiles).
#include "IniChanges.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TKWIniFile {
public:
    // An empty file: the first write creates it.
    TKWIniFile();
    // The file's text as it stands.
    explicit TKWIniFile(std::string text);
    TKWIniFile(const TKWIniFile&) = delete;
    TKWIniFile& operator=(const TKWIniFile&) = delete;
    TKWIniFile(TKWIniFile&&) = default;
    TKWIniFile& operator=(TKWIniFile&&) = default;

    // The file read in one go (a file of the client folder through the folder the client holds);
    // a missing file is an empty one. Nothing when the file exists but cannot be read. While a
    // refused write of the file waits (UnsavedFiles), the file reads as that write will leave it.
    static std::optional<TKWIniFile> Open(const std::string& fileName);
    // The same without what waits: the file as it stands.
    static std::optional<TKWIniFile> OnDisk(const std::string& fileName);

    // The readers follow KWIni's rules (see KWIni.h).
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t Default) const;
    std::string ReadString(std::string_view section, std::string_view key, const std::string& Default) const;
    bool ReadBool(std::string_view section, std::string_view key, bool Default) const;

    // Writes in memory; false only for an empty section or key. A value ends at its first line break.
    bool WriteInteger(std::string_view section, std::string_view key, int32_t value);
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool WriteBool(std::string_view section, std::string_view key, bool value);

    // Every value written since the file was read or made, in the order first written.
    const TIniChanges& Changes() const { return changes_; }
    // Writes the changes' values, as changes made before this file was read: Changes() leaves them out.
    void Apply(const TIniChanges& changes);

    // The whole text as it would be written.
    std::string Text() const;
    // Replaces the file with Text() atomically.
    bool Save(const std::string& fileName) const;

private:
    struct Line {
        std::string_view text;
        std::string_view eol; // empty only on a last line without one
    };
    struct KeyPlace {
        size_t line = 0;
        size_t equals = 0;
    };

    void parse();
    bool set(std::string_view section, std::string_view key, std::string_view value);
    // The ordinal of the first section of that name, found once and then remembered.
    std::optional<size_t> findSection(std::string_view section) const;
    // The lines of a section: its header and what follows up to the next header.
    size_t sectionEnd(size_t ordinal) const;
    std::optional<KeyPlace> findKey(size_t ordinal, std::string_view key) const;
    std::string_view keep(std::string text);

    std::unique_ptr<const std::string> original_; // views point into it, so it never moves
    std::deque<std::string> written_;             // text of written lines; a deque keeps views into it valid
    std::vector<Line> lines_;
    std::vector<size_t> headers_;         // the line of every section header, in file order
    std::vector<std::string_view> names_; // each header's section name
    mutable std::unordered_map<std::string, std::optional<size_t>> found_; // by lower-case name
    std::string_view eol_;
    TIniChanges changes_;
};
