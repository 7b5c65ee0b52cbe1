/*
 * Turns a profile text to and from its seven known fields. Read splits the text into entries and
 * keeps only the named fields, turning line-break marks back into CR LF. Write emits every field
 * in the editor's order and strips or encodes anything that would end an entry early.
 */
#include "kavioProfileText.h"

#include <vector>

namespace {

constexpr std::string_view CrLf = "\r\n";

// The text's entries: "|", CR, LF and CR LF each end one; empty ones are dropped.
std::vector<std::string_view> Entries(std::string_view Text) {
    std::vector<std::string_view> entries;
    std::size_t start = 0;
    // The loop runs one step past the end so the last entry closes without a separator. For
    // example, "a=1||b=2\r\n" yields "a=1" and "b=2".
    for (std::size_t i = 0; i <= Text.size(); ++i) {
        if (i < Text.size() && Text[i] != '|' && Text[i] != '\r' && Text[i] != '\n')
            continue;
        if (i > start)
            entries.push_back(Text.substr(start, i - start));
        start = i + 1;
    }
    return entries;
}

// Non-overlapping matches are replaced from left to right, and text between them is copied
// unchanged.
std::string ReplaceAll(std::string_view Text, std::string_view From, std::string_view To) {
    std::string out;
    out.reserve(Text.size());
    std::size_t pos = 0;
    for (std::size_t hit; (hit = Text.find(From, pos)) != std::string_view::npos; pos = hit + From.size()) {
        out.append(Text.substr(pos, hit - pos));
        out.append(To);
    }
    out.append(Text.substr(pos));
    return out;
}

std::string WithoutChars(std::string_view Text, std::string_view Drop) {
    std::string out;
    for (char c : Text)
        if (Drop.find(c) == std::string_view::npos)
            out += c;
    return out;
}

} // namespace

std::optional<TProfileField> TkavioProfileText::FieldOf(std::string_view Name) {
    // A linear search with exact, case-sensitive comparison.
    for (int i = 0; i < ProfileFieldCount; ++i)
        if (FieldNames[i] == Name)
            return static_cast<TProfileField>(i);
    return std::nullopt;
}

TkavioProfileText TkavioProfileText::Read(const std::string& Text) {
    TkavioProfileText profile;
    for (std::string_view entry : Entries(Text)) {
        // Only the first "=" splits, so the value may itself hold "=".
        const std::size_t eq = entry.find('=');
        if (eq == std::string_view::npos)
            continue;
        if (std::optional<TProfileField> field = FieldOf(entry.substr(0, eq)))
            profile.SetValue(*field, ReplaceAll(entry.substr(eq + 1), LineBreakMark, CrLf));
    }
    return profile;
}

std::string TkavioProfileText::Write() const {
    std::string text;
    for (int i = 0; i < ProfileFieldCount; ++i) {
        const std::string value = WithoutChars(values_[i].value_or(""), "|");
        text.append(FieldNames[i]);
        text += '=';
        if (static_cast<TProfileField>(i) == TProfileField::Notes) {
            // CR LF, or a lone LF as Linux editors give, is one line break.
            text += ReplaceAll(WithoutChars(ReplaceAll(value, CrLf, "\n"), "\r"), "\n", LineBreakMark);
        } else {
            // A line break would end the entry early when the text is read.
            text += WithoutChars(value, "\r\n");
        }
        text += '|';
    }
    return text;
}
