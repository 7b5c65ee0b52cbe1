#pragma once
// A user's profile as the engine stores it: entries of a control name, "=", the value and a
// closing "|", with no other separator. A line break inside the notes is written "@~@".
// Only the seven fields of the profile form are read or written; other entries are skipped,
// so a peer's text can never name anything else.
#include <array>
#include <optional>
#include <string>
#include <string_view>

// In the order the profile editor writes them.
enum class TProfileField : int { NickName, Location, Comment, Email, Age, Notes, Gender };
inline constexpr int ProfileFieldCount = 7;

class TkavioProfileText {
public:
    // The control name each field is stored under.
    static constexpr std::array<std::string_view, ProfileFieldCount> FieldNames = {
        "txtNickName", "txtLocation", "txtComment", "txtEmail", "txtAge", "memNotes", "cboGender"};
    static constexpr std::string_view LineBreakMark = "@~@";

    // Reads a profile text: each entry splits at its first "="; "@~@" in a value becomes CR LF.
    // An entry without "=", or whose name is not one of the seven exactly, is skipped; a field
    // named twice keeps its last value.
    static TkavioProfileText Read(const std::string& Text);

    // The value the text gave the field; nothing when it did not name it.
    const std::optional<std::string>& Value(TProfileField Field) const {
        return values_[static_cast<int>(Field)];
    }
    void SetValue(TProfileField Field, std::string Value) {
        values_[static_cast<int>(Field)] = std::move(Value);
    }

    // All seven entries in the editor's order, unset fields empty. "|" is removed from every
    // value; the notes' line breaks are written "@~@", and other values lose their line breaks.
    std::string Write() const;

    // The field stored under Name (exact letter case), if it is one of the seven.
    static std::optional<TProfileField> FieldOf(std::string_view Name);

private:
    std::array<std::optional<std::string>, ProfileFieldCount> values_;
};
