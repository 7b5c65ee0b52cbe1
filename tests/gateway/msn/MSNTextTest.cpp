/*
 * Table tests for the msn text helpers, each called directly on literal input: URL encoding and
 * decoding, Y64, the mapping between numeric statuses and state words, challenge answers, server
 * and account addresses, UTF-8 splitting and login parameter strings. The three parameterised
 * suites share TextCase, whose PrintTo shows each row's input and expected output in quotes.
 */
#include "MSNText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

using ::testing::ElementsAre;

namespace {

struct TextCase {
    std::string in;
    std::string out;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << '"' << c.in << "\" -> \"" << c.out << '"';
}

class UrlEncode : public ::testing::TestWithParam<TextCase> {};
class UrlDecode : public ::testing::TestWithParam<TextCase> {};
class Y64 : public ::testing::TestWithParam<TextCase> {};

} // namespace

TEST_P(UrlEncode, Table) {
    EXPECT_EQ(msn::urlEncode(GetParam().in), GetParam().out);
}

// In these rows, bytes of 0x80 and above pass through, and letters, digits, '-', '_' and '.' stay.
// The other ASCII bytes shown, '%' among them, become '%' and two lowercase hex digits.
INSTANTIATE_TEST_SUITE_P(Cases, UrlEncode,
                         ::testing::Values(TextCase{"a b/c", "a%20b%2fc"}, TextCase{"\n", "%0a"},
                                           TextCase{"\x7F", "%7f"}, TextCase{"\xC3\xA9", "\xC3\xA9"},
                                           TextCase{"50%", "50%25"},
                                           TextCase{"x@y=z&`\"", "x%40y%3dz%26%60%22"},
                                           TextCase{"Plain-Nick_1.", "Plain-Nick_1."}));

TEST_P(UrlDecode, Table) {
    EXPECT_EQ(msn::urlDecode(GetParam().in), GetParam().out);
}

// Decoding takes either hex case and decodes only once, so '%2541' becomes '%41'. A '%' without
// two valid hex digits after it is left as it is.
INSTANTIATE_TEST_SUITE_P(Cases, UrlDecode,
                         ::testing::Values(TextCase{"Big%20Cat", "Big Cat"}, TextCase{"end%4", "end%4"},
                                           TextCase{"%2541", "%41"}, TextCase{"%zz%", "%zz%"},
                                           TextCase{"%c3%A9", "\xC3\xA9"}));

// Each row is checked both ways, so decoding must undo encoding; the expected text shows '-'
// filling out a short last group.
TEST_P(Y64, EncodesAndDecodes) {
    EXPECT_EQ(msn::y64Encode(GetParam().in), GetParam().out);
    EXPECT_EQ(msn::y64Decode(GetParam().out), GetParam().in);
}

INSTANTIATE_TEST_SUITE_P(Cases, Y64,
                         ::testing::Values(TextCase{"abc", "YWJj"}, TextCase{"ab", "YWI-"},
                                           TextCase{"a", "YQ--"}, TextCase{"", ""},
                                           TextCase{"\xFB\xFF", "._8-"}));

// Own statuses 0 to 7 each give a word, with 1, 3 and 7 all giving NLN, and any other number gives
// none. Contact words map back many to one, and HDN, FLN and an empty word all give 0.
TEST(MSNText, StateWordsBothWays) {
    const std::pair<int, const char*> own[] = {{0, "FLN"}, {1, "NLN"}, {2, "BSY"}, {3, "NLN"},
                                               {4, "IDL"}, {5, "AWY"}, {6, "HDN"}, {7, "NLN"}};
    for (const auto& [status, word] : own)
        EXPECT_EQ(msn::stateWordOf(status), word) << status;
    EXPECT_FALSE(msn::stateWordOf(8).has_value());
    EXPECT_FALSE(msn::stateWordOf(-1).has_value());

    const std::pair<const char*, int> contacts[] = {{"NLN", 1}, {"BSY", 2}, {"PHN", 2}, {"IDL", 4},
                                                    {"LUN", 4}, {"AWY", 5}, {"BRB", 5}, {"HDN", 0},
                                                    {"FLN", 0}, {"", 0}};
    for (const auto& [word, status] : contacts)
        EXPECT_EQ(msn::statusOfStateWord(word), status) << word;
}

// The answer is 32 characters whatever the challenge's length, and a 150-byte challenge must not
// answer like its first 100 bytes.
TEST(MSNText, ChallengeAnswers) {
    EXPECT_EQ(msn::challengeAnswer("15570131571988941333"), "8f2f5a91b72102cd28355e9fc9000d6e");
    EXPECT_EQ(msn::challengeAnswer("12345678901234567890"), "8ba1bb9d6dbf624fee31a2053af5fdd0");
    // A long challenge is hashed whole, not cut.
    const std::string longOne(150, '7');
    EXPECT_NE(msn::challengeAnswer(longOne), msn::challengeAnswer(longOne.substr(0, 100)));
    EXPECT_EQ(msn::challengeAnswer(longOne).size(), 32u);
}

// Without a colon the port is 1863. A colon with no digits, a non-digit, or a port too big such as
// 70000 is refused.
TEST(MSNText, Addresses) {
    const auto withPort = msn::splitAddress("ns.example.net:1869");
    ASSERT_TRUE(withPort.has_value());
    EXPECT_EQ(withPort->host, "ns.example.net");
    EXPECT_EQ(withPort->port, 1869);
    const auto without = msn::splitAddress("207.46.106.118");
    ASSERT_TRUE(without.has_value());
    EXPECT_EQ(without->host, "207.46.106.118");
    EXPECT_EQ(without->port, 1863);
    EXPECT_FALSE(msn::splitAddress("h:").has_value());
    EXPECT_FALSE(msn::splitAddress("h:70000").has_value());
    EXPECT_FALSE(msn::splitAddress("h:18x").has_value());
}

// The rows ask for one '@' with text on both sides, and a domain of at least two labels split by
// single dots, with no empty label and no dot at the end. They also rule out anything beyond ASCII
// and any blank or CR, and they cap the length at the second argument: 70 'a's plus '@example.com'
// is 82 bytes against 80.
TEST(MSNText, AccountAddresses) {
    for (const char* address : {"t4e@example.com", "a.b-c_d+e@mail.example.co.uk", "x@y.z"})
        EXPECT_TRUE(msn::isAccountAddress(address, 80)) << address;
    // A friendly name, a list version, and what only looks like an address.
    for (const char* other : {"T4e", "1300", "", "@example.com", "t4e@", "t4e@example", "t4e@.example.com",
                              "t4e@example.com.", "t4e@example..com", "t@e@example.com", "t 4e@example.com",
                              "t4e@example.com\r", "t\xC3\xA9@example.com"})
        EXPECT_FALSE(msn::isAccountAddress(other, 80)) << other;
    EXPECT_FALSE(msn::isAccountAddress(std::string(70, 'a') + "@example.com", 80));
}

// Pieces hold at most the given byte count, with each cut moved back to a character boundary: 'a'
// plus two two-byte characters under a limit of 4 gives 3 bytes, then 2. Empty input gives no
// pieces.
TEST(MSNText, SplitsUtf8BetweenCharacters) {
    // "é" is two bytes: a cut after three bytes would fall inside the second one.
    EXPECT_THAT(msn::splitUtf8("a\xC3\xA9\xC3\xA9", 4), ElementsAre("a\xC3\xA9", "\xC3\xA9"));
    EXPECT_THAT(msn::splitUtf8("abcdef", 3), ElementsAre("abc", "def"));
    EXPECT_TRUE(msn::splitUtf8("", 3).empty());
}

// A 400-byte login does not fit, leaving only 'TWN I ' with its trailing blank; the client version
// line carries the login at its end.
TEST(MSNText, LoginParametersLeaveOutALoginThatDoesNotFit) {
    EXPECT_EQ(msn::twnInitialParameters("a@b.c"), "TWN I a@b.c");
    EXPECT_EQ(msn::twnInitialParameters(std::string(400, 'x')), "TWN I ");
    EXPECT_EQ(msn::clientVersionParameters("a@b.c"), "0x0419 winnt 5.1 i386 MSNMSGR 6.0.0602 MSMSGS a@b.c");
}
