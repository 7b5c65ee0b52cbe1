/*
 * Checks the text helpers: copying a std::string into 8- and 16-bit descriptors, reading leading
 * decimal digits as unsigned and signed integers, and cutting a prefix that backs off rather than
 * split a UTF-8 sequence. Table-driven tests print the failing input beside each mismatch.
 */
#include "TextHelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextHelpers, StringToDes8) {
    TDes8 empty = stringToDes8("");
    EXPECT_EQ(empty.Length(), 0);
    EXPECT_EQ(empty.MaxLength(), 1);
    // The explicit size keeps the embedded NUL, so length is 3 and capacity one more for the
    // terminator.
    TDes8 d = stringToDes8(std::string("a\0b", 3));
    EXPECT_EQ(d.Length(), 3);
    EXPECT_EQ(d.MaxLength(), 4);
    EXPECT_EQ(d.toString(), std::string("a\0b", 3));
    EXPECT_TRUE(d.ZeroTerminate());
    // Counts bytes: "h" plus the two-byte "é" gives 3.
    EXPECT_EQ(stringLength("h\xC3\xA9"), 3);
}

TEST(TextHelpers, StringToDes16WidensEachByte) {
    TDes16 d = stringToDes16("ab");
    EXPECT_EQ(d.Length(), 2);
    EXPECT_EQ(d.MaxLength(), 3);
    EXPECT_EQ(d[1], 'b');
    EXPECT_EQ(d.toString(), "ab");
}

TEST(TextHelpers, StringToInt) {
    struct Case {
        std::string text;
        uint32_t expected;
    };
    // Eleven digits keep the first ten; 4294967296 overflows 32 bits and yields 0.
    const Case cases[] = {
        {"", 0},
        {"12ab", 12},
        {"ab12", 0},
        {"000123", 123},
        {"12345678901", 1234567890},
        {"4294967296", 0},
        {"4294967295", 4294967295u},
        {"-5", 0},
        {"7", 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stringToUInt(c.text), c.expected) << c.text;
        // The signed result must carry the unsigned value's bits, so 4294967295 compares as a cast
        // int.
        EXPECT_EQ(stringToInt(c.text), static_cast<int>(c.expected)) << c.text;
    }
}

TEST(TextHelpers, StringLeft) {
    struct Case {
        std::string text;
        int n;
        std::string expected;
    };
    const Case cases[] = {
        {"abc", 5, "abc"},
        {"abc", 3, "abc"},
        {"abc", 2, "ab"},
        {"abc", 0, ""},
        {"abc", -1, ""},
        {"a\xC3\xA9", 2, "a"},                          // would split "é"
        {"a\xE2\x82\xAC", 3, "a"},                      // would split "€" after two bytes
        {"a\xF0\x9F\x98\x80", 4, "a"},                  // would split a 4-byte character
        {"a\xF0\x9F\x98\x80z", 5, "a\xF0\x9F\x98\x80"}, // ends on a boundary
        {"a\x80\x80\x80\x80\x80", 3, "a\x80\x80"},      // stray continuation bytes: plain cut
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stringLeft(c.text, c.n), c.expected) << c.n;
    }
}

} // namespace
