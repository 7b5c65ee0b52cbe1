/*
 * Pins the edge cases of KWStrings' text helpers. Positions and counts are 1-based, and
 * out-of-range arguments give empty or clamped results. Searches for marks and tags can be exact
 * or ignore case. StripHTML turns markup into CR LF-ended lines of text. RandomString is checked
 * for its length, its alphabet and that its draws vary.
 */
#include "KWStrings.h"

#include <gtest/gtest.h>
#include <set>

namespace {

using namespace std::string_literals;

TEST(KWStringsTest, CountOfAndPosFrom) {
    // Matches do not overlap: "aaa" holds one "aa" and "aaaa" holds two.
    EXPECT_EQ(KWStrings::CountOf("aaa", "aa"), 1);
    EXPECT_EQ(KWStrings::CountOf("aaaa", "aa"), 2);
    EXPECT_EQ(KWStrings::CountOf("a,b,,c", ","), 3);
    EXPECT_EQ(KWStrings::CountOf("abc", "A"), 0);
    EXPECT_EQ(KWStrings::CountOf("abc", ""), 0);

    struct Case {
        const char* s;
        const char* sub;
        int from;
        int pos;
    } cases[] = {
        {"abcabc", "c", 4, 3}, {"abcabc", "c", 1, 3}, {"abcabc", "c", 0, 3}, {"abcabc", "c", -9, 3},
        {"abcabc", "a", 2, 3}, {"abcabc", "c", 6, 1}, {"abcabc", "c", 7, 0}, {"abcabc", "", 1, 0},
        {"abcabc", "x", 1, 0}, {"", "a", 1, 0},
    };
    // The result is 1-based and counted from the start point, not from the string's start.
    // Searching for "a" from 2 looks at "bcabc" and finds it third, so 3. A start below 1 acts as
    // 1, while a start past the end, an empty pattern or no match gives 0.
    for (const Case& c : cases)
        EXPECT_EQ(KWStrings::PosFrom(c.s, c.sub, c.from), c.pos) << c.s << " " << c.sub << " " << c.from;
}

TEST(KWStringsTest, LeftMidRight) {
    EXPECT_EQ(KWStrings::Left("", 3), "");
    // A negative count keeps the whole string.
    EXPECT_EQ(KWStrings::Left("abc", -1), "abc");
    EXPECT_EQ(KWStrings::Left("abc", 0), "");
    EXPECT_EQ(KWStrings::Left("abc", 2), "ab");
    EXPECT_EQ(KWStrings::Left("abc", 9), "abc");
    // The result stops at the first NUL byte, so four bytes of "ab\0cd" give "ab".
    EXPECT_EQ(KWStrings::Left("ab\0cd"s, 4), "ab");

    EXPECT_EQ(KWStrings::Mid("abcdef", 2, 3), "bcd");
    EXPECT_EQ(KWStrings::Mid("abc", 2, 5), "");
    // The start is 1-based. A run that does not fit inside the string gives an empty result, while
    // a start past the end (9 or 5 here) gives the first count bytes.
    EXPECT_EQ(KWStrings::Mid("abc", 9, 2), "ab");
    EXPECT_EQ(KWStrings::Mid("abc", 5, 2), "ab");
    EXPECT_EQ(KWStrings::Mid("abc", 0, 2), "");
    EXPECT_EQ(KWStrings::Mid("abc", 2, -1), "");
    EXPECT_EQ(KWStrings::Mid("abc", 3, 1), "c");
    EXPECT_EQ(KWStrings::Mid("abc", 2, 2147483647), "");

    EXPECT_EQ(KWStrings::Right("abc", 2), "bc");
    EXPECT_EQ(KWStrings::Right("abc", 3), "abc");
    EXPECT_EQ(KWStrings::Right("abc", 0), "");
    // A count above the length gives an empty result, not the whole string.
    EXPECT_EQ(KWStrings::Right("abc", 4), "");
}

TEST(KWStringsTest, SplitAt) {
    struct Case {
        const char* s;
        bool ok;
        const char* before;
        const char* after;
    } cases[] = {
        {"key=value", true, "key", "value"}, {"=value", true, "", "value"}, {"key=", true, "key", ""},
        {"novalue", true, "novalue", ""},    {"a=b=c", true, "a", "b=c"},   {"", false, "", ""},
    };
    for (const Case& c : cases) {
        std::string before = "junk", after = "junk";
        // The split is at the first separator. A string with none puts it all before, and the
        // outputs are cleared even when an empty input returns false.
        EXPECT_EQ(KWStrings::SplitAt(c.s, '=', before, after), c.ok) << c.s;
        EXPECT_EQ(before, c.before) << c.s;
        EXPECT_EQ(after, c.after) << c.s;
    }
}

TEST(KWStringsTest, TextBetween) {
    const std::string body = "< plain >x<plain>hi</plain><extended>rich</extended>";
    EXPECT_EQ(KWStrings::TextBetween(body, "<plain>", "</plain>", false), "hi");
    EXPECT_EQ(KWStrings::TextBetween("<PLAIN>Hi</Plain>", "<plain>", "</plain>", true), "Hi");
    EXPECT_EQ(KWStrings::TextBetween("<PLAIN>Hi</Plain>", "<plain>", "</plain>", false), "");
    // With equal marks the end mark is found at the start mark itself, so nothing lies between
    // them.
    EXPECT_EQ(KWStrings::TextBetween("a|b|c", "|", "|", false), "");
    // The end mark is searched from the start, so one standing before the start mark wins.
    EXPECT_EQ(KWStrings::TextBetween("]x[y]", "[", "]", false), "");
    EXPECT_EQ(KWStrings::TextBetween("[]", "[", "]", false), "");
    EXPECT_EQ(KWStrings::TextBetween("no marks", "[", "]", false), "");
}

TEST(KWStringsTest, RemoveTagBlocks) {
    // Opening tags match without regard to case and may carry attributes, and each block from
    // <script ...> to </script> is dropped.
    EXPECT_EQ(KWStrings::RemoveTagBlocks("a<script>x</script>b<SCRIPT type=j>y</Script>c", "script"), "abc");
    // A closing tag before the first opening one: the block runs to the end, and the search stops.
    EXPECT_EQ(KWStrings::RemoveTagBlocks("a</script>b<script>c", "script"), "a</script>b");
    // A longer tag name that begins with the tag matches too.
    EXPECT_EQ(KWStrings::RemoveTagBlocks("a<header>x</head>b", "head"), "ab");
    EXPECT_EQ(KWStrings::RemoveTagBlocks("plain", "script"), "plain");
}

TEST(KWStringsTest, StripHTML) {
    // Tags go, the head with its title goes, <br> and line breaks end lines, lines holding only
    // spaces are dropped, and each kept line ends in CR LF.
    EXPECT_EQ(KWStrings::StripHTML("<html><head><title>Title</title></head><body>Hi<br>\r\n  \r\nthere</body>"
                                   "</html>"),
              "Hi\r\nthere\r\n");
    // A lone CR also ends a line, a '>' with no '<' is kept, entities are left undecoded, and a
    // line holding only a tab is kept.
    EXPECT_EQ(KWStrings::StripHTML("a > b<script>x<y</script>\nc &amp; d\r\t\r"),
              "a > b\r\nc &amp; d\r\n\t\r\n");
    EXPECT_EQ(KWStrings::StripHTML("<p>  </p>"), "");
}

TEST(KWStringsTest, RandomString) {
    const std::string alphabet = "abcdefghjkmnopqrstuvwxyzABCDEFGHIJKLMNPQRSTUVWXYZ123456789";
    EXPECT_EQ(KWStrings::RandomString(8).size(), 8u);
    EXPECT_EQ(KWStrings::RandomString(0), "");
    std::set<char> seen;
    for (int i = 0; i < 50; ++i)
        for (char c : KWStrings::RandomString(200)) {
            ASSERT_NE(alphabet.find(c), std::string::npos) << c;
            seen.insert(c);
        }
    // 50 draws of 200 characters must show every letter of the alphabet at least once.
    EXPECT_EQ(seen.size(), alphabet.size());
    // Two draws of 20 characters are taken to differ, since a repeat is all but impossible.
    EXPECT_NE(KWStrings::RandomString(20), KWStrings::RandomString(20));
}

} // namespace
