/*
 * Tests the UTF-8 to UTF-16 decoder, its single-character decoder, a buffer-based overload that
 * stops at the destination's capacity, and the reverse UTF-16 to UTF-8 conversion. The decode
 * helper copies each input into a buffer of exactly its size and adds one sentinel unit after the
 * first n output units. Each table case therefore checks both the decoded units and that nothing
 * was written past n. The cases cover valid 1- to 4-byte forms and rejected overlong, out-of-range
 * and 5- or 6-byte forms. They also cover input cut short by the count, a zero byte or a
 * non-continuation byte, and counts of zero or below.
 */
#include "Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint16_t> decode(const std::string& bytes, int n) {
    // The input sits at the very end of its own allocation, so ASan catches any read past it.
    std::vector<uint8_t> in(bytes.begin(), bytes.end());
    // Negative n is clamped to zero, so the buffer always has at least the sentinel slot; for n =
    // -4 it holds one unit.
    std::vector<uint16_t> out(static_cast<size_t>(std::max(n, 0)) + 1, 0xAAAA);
    const int written = utf8ToUnicode(out.data(), in.data(), n);
    EXPECT_LE(written, std::max(n, 0));
    // A changed sentinel means the decoder wrote more than n units even if its return value stayed
    // within bounds.
    EXPECT_EQ(out[static_cast<size_t>(std::max(n, 0))], 0xAAAA) << "wrote past n units";
    // Trimming to the returned count drops any sentinel-filled slots left unwritten.
    out.resize(static_cast<size_t>(written));
    return out;
}

using U = std::vector<uint16_t>;

TEST(Utf8, DecodesTable) {
    struct Case {
        const char* what;
        std::string bytes;
        int n;
        U expected;
    };
    // Inputs with an embedded zero byte use the std::string(pointer, length) constructor, because
    // a plain literal would end at the NUL.
    const Case cases[] = {
        {"ascii", "Hi!", 3, {'H', 'i', '!'}},
        {"2-byte between ascii",
         "A\xC3\xA9"
         "B",
         4,
         {0x41, 0xE9, 0x42}},
        {"3-byte", "\xE2\x82\xAC", 3, {0x20AC}},
        {"4-byte is a surrogate pair", "\xF0\x9F\x98\x80", 4, {0xD83D, 0xDE00}},
        {"last code point", "\xF4\x8F\xBF\xBF", 4, {0xDBFF, 0xDFFF}},
        {"past U+10FFFF rejected",
         "\xF4\x90\x80\x80"
         "a",
         5,
         {'a'}},
        {"encoded surrogate passes", "\xED\xA0\x80", 3, {0xD800}},
        {"0xFF and 0xFE skipped",
         "\xFF\xFE"
         "a",
         3,
         {'a'}},
        {"lone continuation skipped", "\x80\xC3\xA9", 3, {0xE9}},
        {"overlong pair",
         "\xC0\x80"
         "a",
         3,
         {'a'}},
        {"overlong 3-byte", "\xE0\x80\xAF", 3, {}},
        {"overlong 4-byte", "\xF0\x8F\xBF\xBF", 4, {}},
        {"5-byte form dropped",
         "\xF8\x88\x80\x80\x80"
         "a",
         6,
         {'a'}},
        {"6-byte form dropped",
         "\xFC\x84\x80\x80\x80\x80"
         "b",
         7,
         {'b'}},
        {"cut by zero byte", std::string("\xE2\x82\0Z", 4), 4, {}},
        {"cut by count", "\xE2\x82\xAC", 2, {}},
        {"4-byte cut by count", "\xF0\x9F\x98\x80", 3, {}},
        {"truncated at the end", "ab\xF0\x9F\x98", 5, {'a', 'b'}},
        {"cut by a non-continuation",
         "\xE2\x82"
         "A",
         3,
         {'A'}},
        {"count stops ascii", "abcdef", 2, {'a', 'b'}},
        {"stops at zero byte", std::string("ab\0cd", 5), 5, {'a', 'b'}},
        {"n zero", "abc", 0, {}},
        {"n negative", "abc", -4, {}},
        {"empty", "", 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode(c.bytes, c.n), c.expected) << c.what;
    }
}

TEST(Utf8, DecodeCharReportsLengthOrInvalid) {
    uint32_t cp = 0;
    const uint8_t euro[] = {0xE2, 0x82, 0xAC};
    EXPECT_EQ(utf8DecodeChar(cp, euro, 3), 3);
    EXPECT_EQ(cp, 0x20ACu);
    // A count shorter than the character's length gives -1, as do a zero count and a null pointer.
    EXPECT_EQ(utf8DecodeChar(cp, euro, 2), -1);
    EXPECT_EQ(utf8DecodeChar(cp, euro, 0), -1);
    EXPECT_EQ(utf8DecodeChar(cp, nullptr, 3), -1);
    const uint8_t smile[] = {0xF0, 0x9F, 0x98, 0x80};
    EXPECT_EQ(utf8DecodeChar(cp, smile, 4), 4);
    EXPECT_EQ(cp, 0x1F600u);
}

TEST(Utf8, DescriptorFormStopsAtCapacityOnWholeCharacters) {
    TFixedBuf8<16> in;
    in.Copy(TDes8("a\xF0\x9F\x98\x80"
                  "b"));
    TFixedBuf16<2> small;
    // The pair needs two units but only one is left after 'a', so decoding stops there and never
    // reaches 'b'.
    EXPECT_EQ(utf8ToUnicode(small, in), 1); // the pair does not fit after 'a'
    EXPECT_EQ(small.Length(), 1);
    TFixedBuf16<8> big;
    // 'a', the two surrogate units and 'b' give 4.
    EXPECT_EQ(utf8ToUnicode(big, in), 4);
    EXPECT_EQ(big.toString(), "a\xF0\x9F\x98\x80"
                              "b");
    TFixedBuf16<4> none;
    EXPECT_EQ(utf8ToUnicode(none, TDes8()), 0);
}

TEST(Utf8, Utf16ToUtf8) {
    const uint16_t text[] = {'a', 0xE9, 0x20AC, 0xD83D, 0xDE00};
    EXPECT_EQ(utf16ToUtf8(text, 5), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    const uint16_t broken[] = {0xDE00, 0xD83D};
    // Each lone or out-of-order surrogate becomes the same three-byte sequence.
    EXPECT_EQ(utf16ToUtf8(broken, 2), "\xEF\xBF\xBD\xEF\xBF\xBD");
    // A count of 4 splits the pair, so the high surrogate is left alone and becomes that same
    // sequence.
    EXPECT_EQ(utf16ToUtf8(text, 4), "a\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBD"); // pair cut by the count
    EXPECT_EQ(utf16ToUtf8(nullptr, 3), "");
}

} // namespace
