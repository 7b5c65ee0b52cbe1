// Reading and writing the profile text.
#include "kavioProfileText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using F = TProfileField;

// One row of the read table: the input text, the field to look up, and the value expected, where
// std::nullopt means the field must stay unset.
struct ReadCase {
    const char* what;
    std::string text;
    F field;
    std::optional<std::string> expected;
};

// gtest prints only the case's label when it names or reports a case, instead of the raw bytes of
// the struct.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.what;
}

class ProfileTextRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileTextRead, GivesTheFieldItsValue) {
    const ReadCase& c = GetParam();
    // Comparing optionals tells an empty value from an unset field, which the "empty value is a
    // value" row relies on.
    EXPECT_EQ(TkavioProfileText::Read(c.text).Value(c.field), c.expected);
}

// The rows fix the parse rules. Each entry splits at its first '=', so "txtComment=a=b==c" gives
// "a=b==c". "@~@" becomes CR LF for edits and memos alike. Names match exactly, letter case
// included. A later duplicate overwrites an earlier one. CR and LF end an entry as '|' does, and
// the last entry needs no closing mark.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileTextRead,
    ::testing::Values(
        ReadCase{"value with =", "txtComment=a=b==c|", F::Comment, "a=b==c"},
        ReadCase{"@~@ in a memo", "memNotes=first@~@second|", F::Notes, "first\r\nsecond"},
        ReadCase{"@~@ in an edit", "txtLocation=up@~@down|", F::Location, "up\r\ndown"},
        ReadCase{"empty entries between |||", "txtAge=7|||txtEmail=a@b|", F::Email, "a@b"},
        ReadCase{"no = skipped", "txtNickName|txtAge=3|", F::NickName, std::nullopt},
        ReadCase{"name outside the seven", "txtPassword=x|btnCall=y|", F::NickName, std::nullopt},
        ReadCase{"letter case counts", "txtnickname=x|", F::NickName, std::nullopt},
        ReadCase{"unknown prefix", "lblNickName=x|", F::NickName, std::nullopt},
        ReadCase{"empty value is a value", "cboGender=|", F::Gender, ""},
        ReadCase{"last of two wins", "txtAge=1|txtAge=2|", F::Age, "2"},
        ReadCase{"entry without closing |", "txtAge=1|txtNickName=Ann", F::NickName, "Ann"},
        ReadCase{"line breaks end entries", "txtAge=1\r\ntxtNickName=Ann\n", F::NickName, "Ann"}));

// Names outside the field list, and an entry whose name is empty, must not land in any field.
TEST(ProfileText, AnUnknownNameLeavesEveryFieldUnset) {
    const TkavioProfileText profile = TkavioProfileText::Read("frmMain=x|Caption=y|=z|");
    for (int i = 0; i < ProfileFieldCount; ++i)
        EXPECT_EQ(profile.Value(static_cast<F>(i)), std::nullopt) << TkavioProfileText::FieldNames[i];
}

// Every field is written, set or not, in one fixed order, with unset fields getting an empty
// value.
TEST(ProfileText, WritesAllSevenInTheEditorsOrder) {
    TkavioProfileText profile;
    profile.SetValue(F::NickName, "Ann");
    profile.SetValue(F::Gender, "Unspecified");
    EXPECT_EQ(profile.Write(),
              "txtNickName=Ann|txtLocation=|txtComment=|txtEmail=|txtAge=|memNotes=|cboGender=Unspecified|");
}

// Values with '=', '@', non-ASCII bytes and CR LF pairs, including an empty line, must read back
// unchanged.
TEST(ProfileText, EveryFieldSurvivesARoundTrip) {
    TkavioProfileText profile;
    const std::vector<std::pair<F, std::string>> values = {{F::NickName, "Ann = the first"},
                                                           {F::Location, "Köln"},
                                                           {F::Comment, "hi @ all"},
                                                           {F::Email, "ann@example.org"},
                                                           {F::Age, "29"},
                                                           {F::Notes, "one\r\ntwo\r\n\r\nfour"},
                                                           {F::Gender, "Female"}};
    for (const auto& [field, value] : values)
        profile.SetValue(field, value);
    const TkavioProfileText back = TkavioProfileText::Read(profile.Write());
    for (const auto& [field, value] : values)
        EXPECT_EQ(back.Value(field), value);
}

// '|' and line breaks are removed on write, except in Notes, where a CR LF or a lone LF becomes
// "@~@"; so "x|y\nz\r\nw" is written as "xy@~@z@~@w".
TEST(ProfileText, WritingDropsWhatWouldBreakTheEntries) {
    TkavioProfileText profile;
    profile.SetValue(F::NickName, "a|b\r\nc\nd");
    profile.SetValue(F::Notes, "x|y\nz\r\nw");
    const std::string text = profile.Write();
    EXPECT_THAT(text, ::testing::StartsWith("txtNickName=abcd|"));
    EXPECT_THAT(text, ::testing::HasSubstr("|memNotes=xy@~@z@~@w|"));
}

} // namespace
