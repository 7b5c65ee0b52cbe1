/*
 * Checks DisplayBounds on table-driven cases. DecodeFront decodes only the front of a UTF-8
 * string. CutAt and Bounded find where a text meets its character bound or its line bound, and the
 * shown text then ends in a cut line. Each case is compared with what the whole text gives when
 * decoded or shown without a bound, so the bounded path is always checked against the unbounded
 * one.
 */
#include "DisplayBounds.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace richtext;

// Only the front of a long UTF-8 text is decoded, cut before a character, never inside one.
TEST(DisplayBounds, TheFrontOfUtf8TextIsDecodedPastTheBound) {
    const qsizetype bound = DisplayBounds::MaxChars;
    // Four UTF-8 bytes that make one character of two UTF-16 units. The "a pair across the bound"
    // case puts bound - 1 single units before it, so the bound falls between the pair's two units.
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
    // Each case is decoded in full with QString::fromStdString as the reference. Whatever
    // DecodeFront returns must be a prefix of that reference, including for the invalid bytes and
    // the character cut off at the end.
    for (const Case& c : cases) {
        const QString whole = QString::fromStdString(c.text);
        const DisplayBounds::Utf8Front front = DisplayBounds::DecodeFront(c.text);
        EXPECT_TRUE(whole.startsWith(front.text)) << c.name;
        // whole must be true exactly when the front equals the full decoding. A text cut short may
        // never claim to be whole, and a complete one must always say so.
        EXPECT_EQ(front.whole, front.text == whole) << c.name;
        if (!front.whole) {
            // A front that was cut must hold more than bound units, so a caller can tell the text
            // went over. It must also stay less than 8192 units past the bound.
            EXPECT_GT(front.text.size(), bound) << c.name;
            EXPECT_LT(front.text.size(), bound + 8192) << c.name << ": no more than a chunk past the bound";
        }
        // Any text whose full decoding fits the bound must come back whole, as the empty, short
        // and exactly-the-bound cases do.
        if (whole.size() <= bound) {
            EXPECT_TRUE(front.whole) << c.name;
        }
    }
}

// Where a text is cut: at the first of the two bounds it passes, characters or lines.
TEST(DisplayBounds, TextIsCutAtItsLineBoundAsAtItsCharacterBound) {
    const qsizetype lines = DisplayBounds::MaxLines;
    // joined puts end between count copies of line and none after, so count one-character lines
    // joined by "\n" come to 2 * count - 1 units.
    const auto joined = [](qsizetype count, const QString& line, const QString& end) {
        return QStringList(count, line).join(end);
    };
    struct Case {
        const char* name;
        QString text;
        qsizetype kept; // the text's size when it is shown whole
    };
    const QString separator(QChar::LineSeparator);
    // For lines + 1 lines of "x", kept is 2 * lines - 1, which drops the newline before the extra
    // line. With "\r\n" each end is two units, so kept is lines + 2 * (lines - 1) = 3 * lines - 2.
    // For lines + 5 bare newlines, kept is lines - 1: those newlines end the allowed count of
    // empty lines.
    const std::vector<Case> cases = {
        {"empty", {}, 0},
        {"lines up to the bound", joined(lines, "x", "\n"), 2 * lines - 1},
        {"one line more", joined(lines + 1, "x", "\n"), 2 * lines - 1},
        {"a line end past the bound's last line", joined(lines, "x", "\n") + u'\n', 2 * lines - 1},
        {"CR LF ends one line", joined(lines, "x", "\r\n"), 3 * lines - 2},
        {"CR LF one line more", joined(lines + 1, "x", "\r\n"), 3 * lines - 2},
        {"lone CRs", joined(lines + 1, "x", "\r"), 2 * lines - 1},
        {"line separators", joined(lines + 1, "x", separator), 2 * lines - 1},
        {"paragraph separators", joined(lines + 1, "x", QString(QChar::ParagraphSeparator)), 2 * lines - 1},
        // A text cursor makes a paragraph of each frame mark.
        {"frame starts", joined(lines + 1, "x", QString(QChar(0xFDD0))), 2 * lines - 1},
        {"frame ends", joined(lines + 1, "x", QString(QChar(0xFDD1))), 2 * lines - 1},
        {"empty lines", QString(lines + 5, u'\n'), lines - 1},
        {"long lines meet the character bound first", joined(lines + 1, QString(100, u'x'), "\n"),
         DisplayBounds::MaxChars},
    };
    for (const Case& c : cases) {
        // CutAt must return kept, or the whole size when kept reaches past the text. The empty
        // case takes the size, and so does "lines up to the bound", where kept equals the size.
        EXPECT_EQ(DisplayBounds::CutAt(c.text), std::min(c.kept, c.text.size())) << c.name;
        const QString shown = DisplayBounds::Bounded(c.text);
        // A text kept whole is shown unchanged. A cut text shows its first kept units, then a
        // newline and CutLine, so the cut can be seen.
        if (c.kept >= c.text.size()) {
            EXPECT_EQ(shown, c.text) << c.name;
        } else {
            EXPECT_EQ(shown, c.text.left(c.kept) + u'\n' + QLatin1String(DisplayBounds::CutLine)) << c.name;
        }
    }
}

} // namespace
