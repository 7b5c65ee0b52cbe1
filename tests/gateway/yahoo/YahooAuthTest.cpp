// The Yahoo login answer: Y64, MD5-crypt, the table transforms and the two answers for challenges
// built backwards from a chosen key, table and depth.
#include "YahooAuth.h"
#include "YahooChallenge.h"
#include "YahooTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>

namespace {

using namespace kavio::test::yahoo;
using ::testing::HasSubstr;

// Writes all 96 entries (0 to 95) of one function table with the same entry text, so a transform
// works whichever entry the value selects.
std::string functionLines(int table, const std::string& entry) {
    std::string out;
    for (int i = 0; i < 96; ++i) {
        out += "function " + std::to_string(table) + " " + std::to_string(i) + " " + entry + "\n";
    }
    return out;
}

// Writes one record line: the head followed by count numbers from value(i). The tests use it for
// byte tables of 256 values and bit lists of 32.
std::string record(const std::string& head, int count, int (*value)(int)) {
    std::string out = head;
    for (int i = 0; i < count; ++i) {
        out += " " + std::to_string(value(i));
    }
    return out + "\n";
}

struct Y64Case {
    std::string bytes;
    std::string text;
};

// Only the length is printed, so the test names carry no raw bytes.
void PrintTo(const Y64Case& c, std::ostream* os) {
    *os << c.bytes.size() << " bytes";
}

class Y64 : public ::testing::TestWithParam<Y64Case> {};

TEST_P(Y64, EncodesWithItsPadAndDecodesBack) {
    // The four cases cover 1, 2, 3 and 16 bytes. One byte pads with "--", two bytes with "-", and
    // three bytes need no pad. Sixteen bytes are five full groups plus one byte, giving 24
    // characters.
    EXPECT_EQ(CYahooAuth::toY64(GetParam().bytes), GetParam().text);
    EXPECT_EQ(CYahooAuth::fromY64(GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, Y64,
    ::testing::Values(Y64Case{"\xFF", "_w--"}, Y64Case{"\xFB\xF0", "._A-"}, Y64Case{"abc", "YWJj"},
                      Y64Case{std::string("\x00\x10\x83\x10\x51\x87\x20\x92\x8b\x30\xd3\x8f"
                                          "\x41\x14\x93\x51",
                                          16),
                              "ABCDEFGHIJKLMNOPQRSTUQ--"}));

TEST(YahooCrypt, MatchesTheStandardMd5CryptWithTheFixedSalt) {
    // Values of `openssl passwd -1 -salt _2S43d5f`; the long password is past any fixed buffer.
    EXPECT_EQ(CYahooAuth::yahooCrypt(""), "$1$_2S43d5f$iPqEy9jfn2CpKVOs9WGE70");
    EXPECT_EQ(CYahooAuth::yahooCrypt("secret"), "$1$_2S43d5f$TP0X/xQfbJsulWCAryrua0");
    EXPECT_EQ(CYahooAuth::yahooCrypt(std::string(200, 'a')), "$1$_2S43d5f$YLWUk3k2cfpstwE114Grr.");
}

TEST(YahooAuthTable, EachEntryTypeOnSyntheticTables) {
    CYahooAuthTable table;
    std::string error;
    // A function line reads "function table entry type a b". Type 1 XORs with a; type 2 computes
    // value * a + b; type 3 substitutes bytes through byte table a; types 4 and 5 permute bits
    // through key a in list 1 and list 2; type 0 returns the value unchanged.
    const std::string text = "function 1 10 1 0xFF00FF00 0\n" // xor
                             "function 1 11 2 3 7\n"          // multiply and add
                             "function 1 12 3 0x77 0\n"       // byte substitution
                             "function 1 13 4 0x55 0\n"       // bit permutation
                             "function 1 14 5 0x66 0\n"       // the same, key in the second list
                             "function 1 15 0 0 0\n" +        // ends at once
                             record("byte 0x77", 256, [](int i) { return 255 - i; }) +
                             record("bit 1 0x55", 32, [](int i) { return 31 - i; }) +
                             record("bit 2 0x66", 32, [](int i) { return (i + 1) % 32; });
    ASSERT_TRUE(table.loadText(text, error)) << error;
    struct Row {
        uint32_t value;
        uint32_t expected;
    };
    // The entry is the value modulo 96, so 12 + 96 * 0x01020300 still lands on entry 12. For row
    // 13, bits 0, 2 and 3 move to 31, 29 and 28, giving 0xB0000000.
    const Row rows[] = {
        {10, 10u ^ 0xFF00FF00u},
        {11, 11u * 3 + 7},
        {12 + 96 * 0x01020300u, ~(12 + 96 * 0x01020300u)}, // every byte b becomes 255 - b
        {13, 0xB0000000u},                                 // bit j moves to 31 - j
        {14 + 96 * 2, (14u + 96 * 2) << 1},                // bit j moves to j + 1
        {15, 15},
    };
    for (const Row& r : rows) {
        // The arguments are the value, the modulus, the function table and the depth.
        const auto result = table.transform(r.value, 96, 1, 1);
        EXPECT_TRUE(result.ok()) << r.value;
        EXPECT_EQ(result.value, r.expected) << r.value;
    }
}

TEST(YahooAuthTable, AChainOfStepsAndAMissingEntry) {
    CYahooAuthTable table;
    std::string error;
    // Entry 5 of table 3 names byte table 0x99, which is never given. Loading still succeeds, and
    // the gap shows only when a transform needs it.
    ASSERT_TRUE(table.loadText(functionLines(2, "1 0x1234 0") + "function 3 5 3 0x99 0\n", error)) << error;
    // Depth 3: the first entry, then two chain steps, each after the multiplier.
    const uint32_t v = 1000;
    const uint32_t expected = (((v ^ 0x1234u) * 69069u) ^ 0x1234u) * 69069u ^ 0x1234u;
    EXPECT_EQ(table.transform(v, 96, 2, 3).value, expected);
    // Depth 1 and depth 0 both apply only the first entry.
    EXPECT_EQ(table.transform(v, 96, 2, 1).value, v ^ 0x1234u);
    EXPECT_EQ(table.transform(v, 96, 2, 0).value, v ^ 0x1234u);

    // 5 modulo 96 selects entry 5, whose byte table is absent. Value 6 selects an entry that was
    // never written. The missing text names whichever lookup failed.
    const auto noByteTable = table.transform(5, 96, 3, 1);
    EXPECT_FALSE(noByteTable.ok());
    EXPECT_EQ(noByteTable.missing, "byte table 0x99");
    const auto noEntry = table.transform(6, 96, 3, 1);
    EXPECT_EQ(noEntry.missing, "function table 3 entry 6");
    EXPECT_FALSE(table.byteLookup(0x99, 0).ok());
    EXPECT_FALSE(table.bitLookup(0x99, 0).ok());
}

TEST(YahooAuthTable, AMalformedFileIsRefusedWhole) {
    const std::string good = "function 0 0 1 2 3\n";
    // Tables run 0 to 4, entries 0 to 95, byte values 0 to 255 and bit positions 0 to 31; lists
    // are 1 or 2, and each number must fit in 32 unsigned bits. One bad line refuses the whole
    // file, and the table stays empty even though the good first line parsed.
    const std::string cases[] = {
        good + "function 5 0 1 2 3\n",                             // table out of range
        good + "function 0 96 1 2 3\n",                            // entry out of range
        good + "function 0 0 1 2 3\n",                             // entry given twice
        good + "function 0 1 1 2\n",                               // too few values
        good + record("byte 7", 255, [](int) { return 0; }),       // short record
        good + record("byte 7", 256, [](int i) { return i + 1; }), // 256 is no byte
        good + record("bit 1 7", 32, [](int) { return 32; }),      // no bit position
        good + record("bit 3 7", 32, [](int) { return 0; }),       // no such list
        good + "function 0 1 0x100000000 0 0\n",                   // over 32 bits
        good + "function 0 1 -1 0 0\n",
        good + "nonsense\n",
    };
    for (const std::string& text : cases) {
        CYahooAuthTable table;
        std::string error;
        EXPECT_FALSE(table.loadText(text, error)) << text.substr(good.size(), 40);
        EXPECT_TRUE(table.empty());
    }
    // Thirty-eight list-2 records are written, and the refusal points at the 38th line, the first
    // record list 2 does not take.
    std::string many;
    for (int i = 0; i < 38; ++i) {
        many += record("bit 2 " + std::to_string(i), 32, [](int) { return 0; });
    }
    CYahooAuthTable table;
    std::string error;
    EXPECT_FALSE(table.loadText(many, error));
    EXPECT_THAT(error, HasSubstr("line 38"));
}

TEST(YahooAuthTable, TheFileNamedByTheSettingIsLoadedAndARefusalIsLogged) {
    RecordingOwner owner;
    // Uses KAVIO_TEST_TMP when it is set, otherwise /tmp.
    const std::string path =
        std::string(std::getenv("KAVIO_TEST_TMP") ? std::getenv("KAVIO_TEST_TMP") : "/tmp") +
        "/yahoo-tables.txt";
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    { std::ofstream(path) << "# two entries\n\nfunction 4 1 2 5 0\n"; }
    setenv(CYahooAuthTable::kFileSetting, path.c_str(), 1);
    CYahooAuthTable table;
    table.setOwner(&owner);
    EXPECT_TRUE(table.loadFromSetting());
    // Value 1 selects entry 1, of type 2 with a = 5 and b = 0, so 1 * 5 + 0 = 5.
    EXPECT_EQ(table.transform(1, 96, 4, 1).value, 5u);
    { std::ofstream(path) << "function 4 1 2 5\n"; }
    CYahooAuthTable refused;
    refused.setOwner(&owner);
    // The second file lacks one value, so loading fails and the owner logs the refusal with its
    // line number.
    EXPECT_FALSE(refused.loadFromSetting());
    EXPECT_THAT(owner.logs, ::testing::Contains(HasSubstr("transform table file refused: line 1")));
    unsetenv(CYahooAuthTable::kFileSetting);
    CYahooAuthTable none;
    // With no setting, loading succeeds with an empty table, which is enough for table-0
    // challenges.
    EXPECT_TRUE(none.loadFromSetting());
    EXPECT_TRUE(none.empty());
}

// ---- the answers ----

constexpr std::array<uint8_t, 4> kKey{0x12, 0x9A, 0x00, 0xF3};

struct AnswerCase {
    const char* what;
    uint8_t table;
    uint16_t depth;
    std::string tables;
    // The key the hashes see, and whether the first SHA-1 counts one bit short.
    std::vector<uint8_t> key;
    bool bitShort;
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.what;
}

// Builds the little-endian word of kKey, 0xF3009A12.
uint32_t keyWord() {
    return kKey[0] | kKey[1] << 8 | kKey[2] << 16 | static_cast<uint32_t>(kKey[3]) << 24;
}

// The inverse of keyWord: splits a word into four bytes, low byte first.
std::vector<uint8_t> bytesOf(uint32_t k) {
    return {static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8), static_cast<uint8_t>(k >> 16),
            static_cast<uint8_t>(k >> 24)};
}

class YahooAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(YahooAnswers, ComeFromTheTableAndDepthTheChallengeLeadsTo) {
    const AnswerCase& c = GetParam();
    CYahooAuth auth;
    std::string error;
    ASSERT_TRUE(auth.authTable().loadText(c.tables, error)) << error;
    // challengeFor encodes the key, table and depth, and challengeKey must recover the same table
    // and depth.
    const std::string challenge = challengeFor(kKey, c.table, c.depth);
    const CYahooAuth::Key key = auth.challengeKey(challenge);
    EXPECT_EQ(key.table, c.table);
    EXPECT_EQ(key.depth, c.depth);

    const auto a = auth.answers("someone", "secret", challenge);
    ASSERT_TRUE(a.ok()) << a.failure;
    // answer6 is derived from the Y64 of the MD5 of the password. answer96 uses the Y64 of the MD5
    // of the crypt result checked earlier for "secret".
    EXPECT_EQ(a.answer6, answerFor(y64OfMd5("secret"), c.key, c.bitShort));
    EXPECT_EQ(a.answer96, answerFor(y64OfMd5("$1$_2S43d5f$TP0X/xQfbJsulWCAryrua0"), c.key, c.bitShort));
    // Each answer is 50 characters with '=' at positions 1, 6, 11 and so on, one in each group of
    // five.
    for (const std::string& text : {a.answer6, a.answer96}) {
        ASSERT_EQ(text.size(), 50u);
        for (size_t i = 1; i < 50; i += 5) {
            EXPECT_EQ(text[i], '=') << i;
        }
    }
}

// For table 2 the expected key is the entry (times 3, plus 1) applied twice to keyWord(). For
// table 3 the key stays untransformed, but the first SHA-1 counts one bit short.
INSTANTIATE_TEST_SUITE_P(
    Tables, YahooAnswers,
    ::testing::Values(AnswerCase{"table 0 needs no data", 0, 2, "", bytesOf(keyWord()), false},
                      AnswerCase{"table 2 from a file", 2, 1, functionLines(2, "2 3 1"),
                                 bytesOf((keyWord() * 3 + 1) * 3 + 1), false},
                      AnswerCase{"table 3 counts one bit short", 3, 0, functionLines(3, "1 0xDEADBEEF 0"),
                                 bytesOf(keyWord()), true}));

TEST(YahooAnswer, ParenthesesChangeNothing) {
    CYahooAuth auth;
    // Depth 7 gives a challenge that contains parentheses, which the next check relies on.
    const std::string challenge = challengeFor(kKey, 0, 7);
    std::string plain;
    for (char c : challenge) {
        if (c != '(' && c != ')') {
            plain += c;
        }
    }
    ASSERT_NE(plain, challenge);
    EXPECT_EQ(auth.answer6("x", "pw", plain), auth.answer6("x", "pw", challenge));
}

TEST(YahooAnswer, ChallengesThatCannotBeAnswered) {
    CYahooAuth auth;
    // Table 4 is not loaded, so the failure names the missing entry and both answers stay empty.
    const auto notLoaded = auth.answers("x", "pw", challengeFor(kKey, 4, 0));
    EXPECT_FALSE(notLoaded.ok());
    EXPECT_THAT(notLoaded.failure, HasSubstr("function table 4 entry"));
    EXPECT_TRUE(notLoaded.answer6.empty());

    // The encoder writes three-value leads: five values hold one lead and a lone one, three values
    // a lead whose last value is missing.
    const std::string full = challengeFor(kKey, 0, 0);
    EXPECT_THAT(auth.answers("x", "pw", full.substr(0, 12)).failure, HasSubstr("too few comparison bytes"));
    EXPECT_THAT(auth.answers("x", "pw", full.substr(0, 6)).failure, HasSubstr("a lead value past"));
    EXPECT_THAT(auth.answers("x", "pw", "").failure, HasSubstr("too few comparison bytes"));
}

TEST(YahooAnswer, AKeyNoTableFitsIsSentUntransformedAndOneBitShort) {
    CYahooAuth auth;
    // A challenge of the right length whose target no search step produces.
    std::string challenge = challengeFor(kKey, 0, 0);
    // Swaps the character six from the end for 'q' or 'z', whichever differs from it, so no table
    // and depth yield the target. The key then reports table -1.
    challenge[challenge.size() - 6] = challenge[challenge.size() - 6] == 'q' ? 'z' : 'q';
    const CYahooAuth::Key key = auth.challengeKey(challenge);
    EXPECT_EQ(key.table, -1);
    EXPECT_TRUE(key.bitShort);
}

TEST(YahooAnswer, TheOldAnswersAreY64OfAnMd5) {
    CYahooAuth auth;
    const std::string challenge = "0123456789abcdef0123";
    // Sixteen MD5 bytes encode to 24 Y64 characters, matching the 16-byte Y64 case above.
    EXPECT_EQ(auth.oldAnswer6("me", "pw", challenge).size(), 24u);
    EXPECT_NE(auth.oldAnswer6("me", "pw", challenge), auth.oldAnswer96("me", "pw", challenge));
}

} // namespace
