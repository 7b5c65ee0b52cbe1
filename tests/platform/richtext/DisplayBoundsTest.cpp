#include "DisplayBounds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace richtext;

// Only the front of a long UTF-8 text is decoded, cut before a character, never inside one.
TEST(DisplayBounds, TheFrontOfUtf8TextIsDecodedPastTheBound) {
    const qsizetype bound = DisplayBounds::MaxChars;
    const std::string wide = "\xF0\x9F\x98\x80"; // one character, two units
    struct Case {
        const char* name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"empty", ""},
        {"short", "short text"},
        {"exactly the bound", std::string(size_t(bound), 'a')},
        {"one over", std::string(size_t(bound) + 1, 'a')},
        {"ten megabytes", std::string(10 << 20, 'a')},
        {"two-byte characters",
         [] {
             std::string s;
             for (int i = 0; i < 100000; ++i)
                 s += "\xC3\xA9";
             return s;
         }()},
        {"a three-byte character across a chunk", std::string(size_t(bound), 'a') + "\xE2\x82\xAC" + "tail"},
        {"a pair across the bound", std::string(size_t(bound) - 1, 'a') + wide + "tail"},
        {"pairs",
         [&] {
             std::string s;
             for (int i = 0; i < 50000; ++i)
                 s += wide;
             return s;
         }()},
        {"bytes that are no UTF-8", std::string(200000, '\x80')},
        {"a character cut by the text's end", std::string(10, 'a') + "\xE2\x82"},
    };
    for (const Case& c : cases) {
        const QString whole = QString::fromStdString(c.text);
        const DisplayBounds::Utf8Front front = DisplayBounds::DecodeFront(c.text);
        EXPECT_TRUE(whole.startsWith(front.text)) << c.name;
        EXPECT_EQ(front.whole, front.text == whole) << c.name;
        if (!front.whole) {
            EXPECT_GT(front.text.size(), bound) << c.name;
            EXPECT_LT(front.text.size(), bound + 8192) << c.name << ": no more than a chunk past the bound";
        }
        if (whole.size() <= bound) {
            EXPECT_TRUE(front.whole) << c.name;
        }
    }
}

} // namespace
