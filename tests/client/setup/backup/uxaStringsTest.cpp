/*
 * Checks the string helpers against fixed inputs. TextBefore gives the text before a match, or an
 * empty string when there is none. PosFrom gives a 1-based position counted from its start offset,
 * with 0 and 1 both meaning the whole string. LeftStr and TrimAtNull stop at an embedded NUL.
 * RightStr gives an empty string when the count is zero or longer than the string.
 */
#include "uxaStrings.h"

#include <gtest/gtest.h>

using namespace uxaStrings;

TEST(uxaStrings, Table) {
    EXPECT_EQ(TextBefore("C:\\KAVIO\\unwise.exe", "\\unwise.exe"), "C:\\KAVIO");
    EXPECT_EQ(TextBefore("abc", "x"), "");
    EXPECT_EQ(TextBeforeNoCase("/Home/U/UNWISE.EXE", "unwise.exe"), "/Home/U/");
    EXPECT_EQ(PosFrom("abcabc", "c", 1), 3);
    EXPECT_EQ(PosFrom("abcabc", "c", 4), 3); // counted within the tail "abc"
    EXPECT_EQ(PosFrom("abcabc", "c", 0), 3);
    EXPECT_EQ(LeftStr("abcdef", 3), "abc");
    EXPECT_EQ(LeftStr("ab", 5), "ab");
    EXPECT_EQ(LeftStr("ab", 0), "");
    EXPECT_EQ(LeftStr(std::string("a\0bc", 4), 3), "a");
    EXPECT_EQ(TrimAtNull(std::string("ab\0c", 4)), "ab");
    EXPECT_EQ(RightStr("abcdef", 2), "ef");
    EXPECT_EQ(RightStr("abc", 4), "");
    EXPECT_EQ(RightStr("abc", 0), "");
}
