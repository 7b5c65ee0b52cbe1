/*
 * Tests CMSNCommandLine, which gathers incoming bytes into a line and its blank-separated words,
 * together with CMSNLineBuilder and the small parsing helpers. takeByte is fed one byte at a time
 * and answers Pending, Complete or Dropped. After Complete the words are read with tokens() or
 * TokenAt, and clear() readies the holder for the next line, the order feed() keeps.
 * CMSNLineBuilder::build writes a verb line and draws its transaction id from a counter the caller
 * owns.
 */
#include "MSNCommandLine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

struct TokenCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> tokens;
};

void PrintTo(const TokenCase& c, std::ostream* os) {
    *os << c.what;
}

class Tokenizer : public ::testing::TestWithParam<TokenCase> {};

// Feeds the bytes; the words of each completed line.
std::vector<std::vector<std::string>> feed(CMSNCommandLine& holder, const std::string& bytes) {
    std::vector<std::vector<std::string>> lines;
    for (char c : bytes) {
        if (holder.takeByte(static_cast<uint8_t>(c)) == CMSNCommandLine::Feed::Complete) {
            lines.push_back(holder.tokens());
            // Cleared after each read, so every entry of lines holds the words of one line only.
            holder.clear();
        }
    }
    return lines;
}

} // namespace

TEST_P(Tokenizer, SplitsACompleteLineIntoItsWords) {
    CMSNCommandLine holder;
    const auto lines = feed(holder, GetParam().bytes);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], ElementsAreArray(GetParam().tokens));
}

// Only CR followed by LF ends a line; a lone LF or CR stays inside its word. Each single blank
// splits, so two blanks leave an empty word between them, and a bare CR LF gives one empty word.
INSTANTIATE_TEST_SUITE_P(
    Table, Tokenizer,
    ::testing::Values(TokenCase{"four words", "VER 1 MSNP8 CVR0\r\n", {"VER", "1", "MSNP8", "CVR0"}},
                      TokenCase{"CR LF alone", "\r\n", {""}},
                      TokenCase{"LF without CR inside", "AB\nC\r\n", {"AB\nC"}},
                      TokenCase{"CR without LF inside", "A\rB\r\n", {"A\rB"}},
                      TokenCase{"two blanks", "A  B\r\n", {"A", "", "B"}}));

// The line 'OUT OTH' has words 0 and 1, so -1 and 2 both lie outside it and TokenAt gives an empty
// string for them.
TEST(CommandLine, TokenAtOutsideTheLineIsEmpty) {
    CMSNCommandLine holder;
    feed(holder, "");
    for (char c : std::string("OUT OTH\r"))
        holder.takeByte(static_cast<uint8_t>(c));
    ASSERT_EQ(holder.takeByte('\n'), CMSNCommandLine::Feed::Complete);
    EXPECT_EQ(TokenAt(holder, 1), "OTH");
    EXPECT_EQ(TokenAt(holder, -1), "");
    EXPECT_EQ(TokenAt(holder, 2), "");
}

TEST(CommandLine, AnOverlongLineIsDroppedAndTheNextOneIsRead) {
    CMSNCommandLine holder;
    // The line is kLineSize + 54 bytes before its CR LF. Its last byte reports Dropped, and the
    // holder then reads the following line normally.
    const std::string longLine = "MSG " + std::string(CMSNCommandLine::kLineSize + 50, 'x') + "\r\n";
    CMSNCommandLine::Feed last = CMSNCommandLine::Feed::Pending;
    for (char c : longLine)
        last = holder.takeByte(static_cast<uint8_t>(c));
    EXPECT_EQ(last, CMSNCommandLine::Feed::Dropped);
    const auto lines = feed(holder, "CHG 4 NLN 0\r\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], ElementsAre("CHG", "4", "NLN", "0"));

    // A line of exactly the limit (its CR included) still completes.
    const std::string full = std::string(CMSNCommandLine::kLineSize - 2, 'y') + " \r\n";
    // kLineSize - 2 'y's, one blank and the CR make exactly kLineSize bytes.
    EXPECT_EQ(feed(holder, full).size(), 1u);
}

// build puts id after the verb and increments it only when its fourth argument is true, so PNG and
// OUT leave it alone while VER, CVR and USR take 1, 2 and 3. The last argument adds the CR LF, and
// empty parameters leave no trailing blank.
TEST(CommandLine, TransactionIdsCountOnlyLinesSentWithOne) {
    int id = 1;
    std::vector<std::string> sent;
    sent.push_back(*CMSNLineBuilder::build("VER", "MSNP9 MSNP8 CVR0", true, id, true));
    sent.push_back(*CMSNLineBuilder::build("PNG", "", false, id, true));
    sent.push_back(*CMSNLineBuilder::build("CVR", "x", true, id, true));
    sent.push_back(*CMSNLineBuilder::build("OUT", "", false, id, true));
    sent.push_back(*CMSNLineBuilder::build("USR", "TWN I a@b", true, id, true));
    EXPECT_THAT(sent, ElementsAre("VER 1 MSNP9 MSNP8 CVR0\r\n", "PNG\r\n", "CVR 2 x\r\n", "OUT\r\n",
                                  "USR 3 TWN I a@b\r\n"));
    // A payload verb gets no line end of its own.
    EXPECT_EQ(*CMSNLineBuilder::build("MSG", "U 3\r\nabc", true, id, false), "MSG 4 U 3\r\nabc");
}

TEST(CommandLine, ALineTooLongIsRefusedWithoutUsingAnId) {
    int id = 7;
    const std::string params(CMSNLineBuilder::kSendSize, 'p');
    EXPECT_FALSE(CMSNLineBuilder::build("MSG", params, true, id, false).has_value());
    EXPECT_EQ(id, 7);
    // 'MSG 7 ' is six bytes, so kSendSize - 6 bytes of parameters fill kSendSize exactly and still
    // fit.
    EXPECT_EQ(CMSNLineBuilder::build("MSG", std::string(CMSNLineBuilder::kSendSize - 6, 'p'), true, id, false)
                  ->size(),
              CMSNLineBuilder::kSendSize);
}

// Only plain digits that fit in 32 unsigned bits are taken: empty text, a sign, a letter, a
// leading blank or 4294967296 give no value.
TEST(CommandLine, DecimalValueIsChecked) {
    EXPECT_EQ(decimalValue("1863"), 1863u);
    EXPECT_EQ(decimalValue("4294967295"), 4294967295u);
    for (const char* bad : {"", "12a", "-1", "4294967296", " 1"})
        EXPECT_FALSE(decimalValue(bad).has_value()) << bad;
}

// Both searches answer -1 when nothing is found, a start past the end included. copyRange's result
// here is two bytes, its last argument, and copyRange16 widens the byte 0xE9 to U+00E9.
TEST(CommandLine, SearchAndCopyRoutines) {
    EXPECT_EQ(nextBlank("a b", 0), 1);
    EXPECT_EQ(nextBlank("a b", 2), -1);
    EXPECT_EQ(findByte("host:1863", 0, ':'), 4);
    EXPECT_EQ(findByte("host", 9, ':'), -1);
    EXPECT_EQ(copyRange(1, 4, "abcdef", 2), "bc");
    EXPECT_EQ(copyRange16(0, 2, "\xE9x", 10), std::u16string(u"\u00E9x"));
    CMSNCommandLine empty;
    EXPECT_THAT(empty.tokens(), IsEmpty());
}
