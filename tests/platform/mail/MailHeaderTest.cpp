/*
 * Tests for the mail header helpers, each checking exact output for a given input.
 * EncodeHeaderValue keeps ASCII text, turns runs of non-ASCII into UTF-8 base64 encoded words no
 * longer than 75 bytes, and drops CR and LF. FormatMailbox builds a "name <address>" mailbox,
 * quoting, encoding or stripping the name as needed. ParseAddressList returns an ok flag, the
 * addresses and an error text, and any bad entry rejects the whole list.
 */
#include "MailHeader.h"
#include "MailAddress.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kmail;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// One encoding case: the raw header text and the exact string EncodeHeaderValue must return.
struct HeaderCase {
    const char* input;
    const char* expected;
};
// Prints only the input, so a failing case is reported by the text that was encoded.
void PrintTo(const HeaderCase& c, std::ostream* os) {
    *os << '"' << c.input << '"';
}

class HeaderEncoding : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderEncoding, EncodesOnlyNonAsciiRunsAndDropsLineBreaks) {
    EXPECT_EQ(EncodeHeaderValue(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderEncoding,
    ::testing::Values(HeaderCase{"Hello world", "Hello world"}, HeaderCase{"", ""},
                      // A header injection attempt stays on its one line.
                      HeaderCase{"Hi\r\nBcc: evil@example.org", "HiBcc: evil@example.org"},
                      HeaderCase{"a\rb\nc", "abc"},
                      // Two non-ASCII words are one encoded text so the space between survives.
                      HeaderCase{"Gr\xc3\xbc\xc3\x9f"
                                 "e K\xc3\xb6ln",
                                 "=?UTF-8?B?R3LDvMOfZSBLw7Zsbg==?="},
                      HeaderCase{"Gr\xc3\xbc\xc3\x9f"
                                 "e aus K\xc3\xb6ln!",
                                 "=?UTF-8?B?R3LDvMOfZQ==?= aus =?UTF-8?B?S8O2bG4h?="},
                      HeaderCase{"Caf\xc3\xa9 time", "=?UTF-8?B?Q2Fmw6k=?= time"}));

// Forty two-byte characters make 80 bytes. Each word spends 12 bytes on "=?UTF-8?B?" and "?=",
// which leaves 63 for base64, at most 15 groups of four, or 45 input bytes.
TEST(HeaderEncodingLimits, LongTextSplitsIntoWordsOfAtMost75WithoutCuttingACharacter) {
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "\xc3\xa9"; // 80 bytes of two-byte characters
    const std::string encoded = EncodeHeaderValue(text);
    std::vector<std::string> words;
    // Cuts the result at each single space; on the last word, space is the end of the text, so at
    // moves past it and the loop stops.
    for (size_t at = 0; at < encoded.size();) {
        size_t space = encoded.find(' ', at);
        if (space == std::string::npos)
            space = encoded.size();
        words.push_back(encoded.substr(at, space - at));
        at = space + 1;
    }
    // 44 bytes go in the first word and the other 36 in the second, which is 48 base64 characters
    // and 60 bytes in all.
    ASSERT_EQ(words.size(), 2u);
    for (const std::string& w : words)
        EXPECT_LE(w.size(), 75u) << w;
    // 44 bytes (22 characters, one "=" of padding) fit the first word: 45 would split one.
    EXPECT_THAT(words[0], ::testing::EndsWith("w6k=?="));
}

// An empty name gives the bare bracketed address, and a name with a comma or quotes is quoted with
// its inner quotes backslash-escaped.
TEST(Mailbox, QuotesSpecialsEncodesNonAsciiAndStripsLineBreaks) {
    EXPECT_EQ(FormatMailbox("Ann Smith", "ann@example.org"), "Ann Smith <ann@example.org>");
    EXPECT_EQ(FormatMailbox("", "ann@example.org"), "<ann@example.org>");
    EXPECT_EQ(FormatMailbox("Smith, \"Ann\"", "ann@example.org"), "\"Smith, \\\"Ann\\\"\" <ann@example.org>");
    EXPECT_EQ(FormatMailbox("J\xc3\xbcrgen", "j@example.org"), "=?UTF-8?B?SsO8cmdlbg==?= <j@example.org>");
    // Only checks that no LF is left, not the exact text the stripped name becomes.
    EXPECT_THAT(FormatMailbox("Ann\r\nBcc: x@y.z", "ann@example.org"), Not(HasSubstr("\n")));
}

} // namespace

namespace kmail {
// Defined in kmail so that googletest finds it by argument-dependent lookup when it prints
// MailAddress values in failure messages.
void PrintTo(const MailAddress& a, std::ostream* os) {
    *os << '"' << a.name << "\" <" << a.address << '>';
}
} // namespace kmail

namespace {

// One parsing case: whether the list should parse, and the addresses expected when it does.
struct ListCase {
    const char* input;
    bool ok;
    std::vector<MailAddress> addresses;
};
void PrintTo(const ListCase& c, std::ostream* os) {
    *os << '"' << c.input << '"';
}

class AddressListParser : public ::testing::TestWithParam<ListCase> {};

TEST_P(AddressListParser, ReadsNamesAndAddressesOrFailsTheList) {
    const AddressList list = ParseAddressList(GetParam().input);
    EXPECT_EQ(list.ok, GetParam().ok);
    if (list.ok) {
        EXPECT_EQ(list.addresses, GetParam().addresses);
    } else {
        EXPECT_THAT(list.addresses, ElementsAre());
        EXPECT_FALSE(list.error.empty());
    }
}

// A trailing comma followed by spaces is allowed. Since CR and LF are removed first, a break
// inside an address joins it back together, while text after a break stays in the entry and makes
// it fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddressListParser,
    ::testing::Values(ListCase{"ann@example.org", true, {{"", "ann@example.org"}}},
                      // The contacts window's form: quoted names, joined by "," without spaces.
                      ListCase{"\"Ann Smith\" <ann@example.org>,\"Bob\" <bob@mail.example.com>",
                               true,
                               {{"Ann Smith", "ann@example.org"}, {"Bob", "bob@mail.example.com"}}},
                      ListCase{"Ann <ann@example.org>, bob@example.org, ",
                               true,
                               {{"Ann", "ann@example.org"}, {"", "bob@example.org"}}},
                      // A comma inside quotes belongs to the name.
                      ListCase{"\"Smith, Ann\" <ann@example.org>", true, {{"Smith, Ann", "ann@example.org"}}},
                      ListCase{"", true, {}},
                      ListCase{
                          "first.last+tag@sub.example.org", true, {{"", "first.last+tag@sub.example.org"}}},
                      // CR and LF go before the entry is read.
                      ListCase{"ann@exam\r\nple.org", true, {{"", "ann@example.org"}}},
                      ListCase{"ann@example.org\r\nRCPT TO:<evil@example.org>", false, {}},
                      ListCase{"annexample.org", false, {}}, ListCase{"ann@@example.org", false, {}},
                      ListCase{"@example.org", false, {}}, ListCase{"ann@", false, {}},
                      ListCase{"ann@example..org", false, {}}, ListCase{"ann smith@example.org", false, {}},
                      ListCase{"Ann <ann@example.org", false, {}},
                      ListCase{"Ann <ann@example.org> x", false, {}},
                      ListCase{"ok@example.org, bad", false, {}}, ListCase{"a<b>@example.org", false, {}}));

} // namespace
