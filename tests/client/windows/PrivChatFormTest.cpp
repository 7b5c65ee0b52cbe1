#include "PrivChatForm.h"
#include "ChatBounds.h"
#include "KAV2Settings.h"
#include "KWIni.h"
#include "KeystrokeMemo.h"
#include "QtTestEnvironment.h"
#include "TempDir.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

// memoRemote before and after one command of the peer. Texts are the editor's ('\n' for a line
// break, which the peer counts as CR LF); positions are the editor's.
struct RemoteCase {
    const char* what;
    const char* text;
    int selStart, selEnd;
    const char* com;
    int p3, p4;
    const char* p5;
    int p6;
    const char* textAfter;
    int startAfter, endAfter;
    friend void PrintTo(const RemoteCase& c, std::ostream* os) { *os << c.what; }
};

class PrivChatRemote : public ::testing::TestWithParam<RemoteCase> {
protected:
    kavio::test::TempHome home_;
};

TEST_P(PrivChatRemote, AppliesThePeersCommand) {
    const RemoteCase& c = GetParam();
    TfrmPrivChat chat;
    chat.ApplyRemoteCommand(7, "p", 0, 0, c.text, static_cast<int>(std::strlen(c.text)));
    chat.RemoteSelStart = c.selStart;
    chat.RemoteSelEnd = c.selEnd;
    chat.ApplyRemoteCommand(7, c.com, c.p3, c.p4, c.p5, c.p6);
    chat.ShowRemoteText();
    EXPECT_EQ(chat.memoRemote->toPlainText().toStdString(), c.textAfter);
    EXPECT_EQ(chat.RemoteSelStart, c.startAfter);
    EXPECT_EQ(chat.RemoteSelEnd, c.endAfter);
    // The box shows the peer's caret and selection.
    const QTextCursor cursor = chat.memoRemote->textCursor();
    EXPECT_EQ(cursor.selectionStart(), c.startAfter);
    EXPECT_EQ(cursor.selectionEnd(), c.endAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrivChatRemote,
    ::testing::Values(
        RemoteCase{"a character at the caret", "ab", 1, 1, "k", 'x', 0, nullptr, 0, "axb", 2, 2},
        RemoteCase{"a character over the selection", "abcd", 1, 3, "k", 'x', 0, nullptr, 0, "axd", 2, 2},
        RemoteCase{"only the low 8 bits count", "", 0, 0, "k", 0x161, 0, nullptr, 0, "a", 1, 1},
        RemoteCase{"the first character of the command counts", "", 0, 0, "kxyz", 'q', 0, nullptr, 0, "q", 1,
                   1},
        RemoteCase{"Enter over a selection", "abcd", 1, 3, "k", 13, 0, nullptr, 0, "a\nd", 2, 2},
        RemoteCase{"line feed as Enter", "ab", 2, 2, "k", 10, 0, nullptr, 0, "ab\n", 3, 3},
        RemoteCase{"backspace", "abc", 2, 2, "k", 8, 0, nullptr, 0, "ac", 1, 1},
        RemoteCase{"backspace just after a line break takes CR LF", "ab\ncd", 3, 3, "k", 8, 0, nullptr, 0,
                   "abcd", 2, 2},
        RemoteCase{"backspace at the start", "ab", 0, 0, "k", 8, 0, nullptr, 0, "ab", 0, 0},
        RemoteCase{"backspace leaves a selection and ends it", "abcd", 2, 4, "k", 8, 0, nullptr, 0, "acd", 1,
                   1},
        RemoteCase{"Delete after the caret", "abc", 1, 1, "d", 0, 0, nullptr, 0, "ac", 1, 1},
        RemoteCase{"backspace after an emoji takes it whole",
                   "a\xF0\x9F\x98\x80"
                   "b",
                   3, 3, "k", 8, 0, nullptr, 0, "ab", 1, 1},
        RemoteCase{"Delete a selection", "abcd", 1, 3, "d", 0, 0, nullptr, 0, "ad", 1, 1},
        RemoteCase{"Delete at the end", "ab", 2, 2, "d", 0, 0, nullptr, 0, "ab", 2, 2},
        RemoteCase{"clear", "ab\ncd", 2, 4, "c", 0, 0, nullptr, 0, "", 0, 0},
        RemoteCase{"caret counts CR LF as two", "ab\ncd", 0, 0, "m", 4, 0, nullptr, 0, "ab\ncd", 3, 3},
        RemoteCase{"caret before the text", "ab", 1, 1, "m", -5, 0, nullptr, 0, "ab", 0, 0},
        RemoteCase{"caret past the text", "ab", 1, 1, "m", 1 << 30, 0, nullptr, 0, "ab", 2, 2},
        RemoteCase{"selection over a line break", "ab\ncd", 0, 0, "s", 1, 4, nullptr, 0, "ab\ncd", 1, 4},
        // The other characters that end a line are one character to the peer; the box shows each as
        // a line break.
        RemoteCase{"caret after a line separator", "a\r\nb\u2028c", 0, 0, "m", 5, 0, nullptr, 0, "a\nb\nc", 4,
                   4},
        RemoteCase{"selection over a paragraph separator", "ab\u2029cd", 0, 0, "s", 1, 3, nullptr, 0,
                   "ab\ncd", 1, 4},
        RemoteCase{"selection cut at the end", "ab", 0, 0, "s", 1, 1 << 30, nullptr, 0, "ab", 1, 2},
        RemoteCase{"negative selection selects nothing", "abc", 0, 0, "s", 2, -1, nullptr, 0, "abc", 2, 2},
        RemoteCase{"stored positions past the text are clamped", "ab", 10, 20, "k", 'x', 0, nullptr, 0, "abx",
                   3, 3},
        RemoteCase{"text, then its length selected after it", "abcd", 1, 1, "p", 0, 0, "XY", 2, "aXYbcd", 3,
                   5},
        RemoteCase{"text takes exactly its length", "", 0, 0, "p", 0, 0, "XYZ", 2, "XY", 2, 2},
        RemoteCase{"text with CR LF", "", 0, 0, "p", 0, 0, "a\r\nb", 4, "a\nb", 3, 3},
        RemoteCase{"text with a negative length", "ab", 1, 1, "p", 0, 0, "XY", -4, "ab", 1, 1},
        RemoteCase{"an unknown letter changes nothing", "abc", 1, 2, "z", 'x', 3, nullptr, 0, "abc", 1, 2},
        RemoteCase{"an empty command changes nothing", "abc", 1, 2, "", 'x', 3, nullptr, 0, "abc", 1, 2}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Long texts compared, told apart by their sizes and ends rather than printed whole.
::testing::AssertionResult same(const std::string& shown, const std::string& expected) {
    if (shown == expected)
        return ::testing::AssertionSuccess();
    const auto end = [](const std::string& s) { return s.substr(s.size() - std::min<size_t>(s.size(), 80)); };
    return ::testing::AssertionFailure()
           << shown.size() << " characters ending \"" << end(shown) << "\", not " << expected.size()
           << " ending \"" << end(expected) << "\"";
}

// The peer's text as memoRemote must show it, with the peer's caret at Caret: its last lines up
// to the pane's bounds on units and lines, each cut to the line bound; the caret's line shows
// its part around the caret, which moves by half the current line's bound at a time.
std::string shownOf(const std::string& text, size_t caret) {
    std::vector<std::string> lines;
    for (size_t from = 0;;) {
        const size_t brk = text.find('\n', from);
        lines.push_back(text.substr(from, brk - from));
        if (brk == std::string::npos)
            break;
        from = brk + 1;
    }
    const auto current = size_t(std::count(text.begin(), text.begin() + std::ptrdiff_t(caret), '\n'));
    const size_t lineStart = current == 0 ? 0 : text.rfind('\n', caret - 1) + 1;
    const size_t caretInLine = caret - lineStart;
    struct Piece {
        std::string shown;
        size_t before = 0, after = 0;
        int lines() const { return 1 + (before > 0) + (after > 0); }
    };
    const auto piece = [&](size_t line) {
        const std::string& whole = lines[line];
        if (line != current) {
            const size_t shown = std::min(whole.size(), size_t(ChatBounds::MaxLineShown));
            return Piece{whole.substr(0, shown), 0, whole.size() - shown};
        }
        const size_t bound = ChatBounds::MaxCurrentLineShown;
        const size_t step = bound / 2;
        const size_t start =
            whole.size() <= bound || caretInLine < step ? 0 : caretInLine / step * step - step;
        const std::string shown = whole.substr(start, bound);
        return Piece{shown, start, whole.size() - start - shown.size()};
    };
    size_t units = ChatBounds::MaxPaneShown;
    int room = ChatBounds::MaxLinesShown - 1;
    std::vector<Piece> pieces;
    size_t first = lines.size();
    for (; first > 0; --first) {
        Piece p = piece(first - 1);
        if (p.shown.size() > units || p.lines() > room)
            break;
        units -= p.shown.size() + 1;
        room -= p.lines();
        pieces.insert(pieces.begin(), p);
    }
    std::string shown = first > 0 ? ChatBounds::EarlierLinesLine(qsizetype(first)).toStdString() + "\n" : "";
    for (size_t i = 0; i < pieces.size(); ++i) {
        shown += i == 0 ? "" : "\n";
        if (pieces[i].before > 0)
            shown += ChatBounds::CutHeadLine(qsizetype(pieces[i].before)).toStdString() + "\n";
        shown += pieces[i].shown;
        if (pieces[i].after > 0)
            shown += "\n" + ChatBounds::CutLine(qsizetype(pieces[i].after)).toStdString();
    }
    return shown;
}

// Commands of the peer that make its text long, within the kept bound: the text is kept and every
// command keeps applying to it as at the peer, while memoRemote shows a bounded part of it.
TEST(PrivChatFormTest, ALongTextIsKeptWholeAndShownBounded) {
    kavio::test::TempHome home;
    TfrmPrivChat chat;
    const auto paste = [&](const std::string& text) {
        chat.ApplyRemoteCommand(7, "p", 0, 0, text.data(), static_cast<int>(text.size()));
    };
    const auto key = [&](int code) { chat.ApplyRemoteCommand(7, "k", code, 0, nullptr, 0); };
    const auto move = [&](int wire) { chat.ApplyRemoteCommand(7, "m", wire, 0, nullptr, 0); };
    const std::string longLine(size_t(ChatBounds::MaxLineShown) + 100, 'w');
    const std::string paneLine(size_t(ChatBounds::MaxPaneShown) + 50000, 'v');
    std::string ordinary;
    while (ordinary.size() <= size_t(ChatBounds::MaxPaneShown))
        ordinary += "hello there how are you today\r\n";
    struct Step {
        const char* what;
        std::function<void()> apply;
        std::string text; // the kept text after it, line breaks as '\n'
    };
    std::string lines;
    for (size_t at = 0; at < ordinary.size(); at = ordinary.find('\n', at) + 1)
        lines += ordinary.substr(at, ordinary.find('\r', at) - at) + "\n";
    const std::vector<Step> steps = {
        {"a short line is shown as it is", [&] { paste("ab\r\ncd"); }, "ab\ncd"},
        {"a long line is cut", [&] { paste(longLine); }, "ab\ncd" + longLine},
        {"the peer's positions still count the whole line",
         [&] {
             move(6);
             key('X');
         },
         "ab\ncdX" + longLine},
        {"a key at the end, far past what is shown",
         [&] {
             move(1 << 30);
             key('!');
         },
         "ab\ncdX" + longLine + "!"},
        {"clearing shows the box whole again", [&] { chat.ApplyRemoteCommand(7, "c", 0, 0, nullptr, 0); },
         ""},
        {"a line longer than the pane, then Enter, shows its end",
         [&] {
             paste(paneLine);
             key(13);
         },
         paneLine + "\n"},
        {"and the next line typed below it",
         [&] {
             key('o');
             key('k');
         },
         paneLine + "\nok"},
        {"clearing again", [&] { chat.ApplyRemoteCommand(7, "c", 0, 0, nullptr, 0); }, ""},
        {"lines past the pane bound scroll back", [&] { paste(ordinary); }, lines},
        {"typing at the end keeps the tail", [&] { key('z'); }, lines + "z"},
        {"an edit in the lines scrolled back",
         [&] {
             move(1);
             key(8);
             key('Y');
         },
         "Y" + lines.substr(1) + "z"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.apply();
        EXPECT_TRUE(same(chat.RemoteText().Kept().toStdString(), step.text));
        chat.ShowRemoteText();
        const std::string shown = chat.memoRemote->toPlainText().toStdString();
        EXPECT_LE(shown.size(), size_t(ChatBounds::MaxPaneShown) + 100);
        EXPECT_TRUE(same(shown, shownOf(step.text, size_t(chat.RemoteSelStart))));
    }
}

// Much more text than is kept: the kept part stays bounded while positions count the whole
// text; the pane shows the text's last lines as a view of the whole text shows them; an edit
// before the kept part changes nothing shown. Lines end in CR LF, which the peer counts as two
// characters, or in a paragraph separator, which it counts as one.
TEST(PrivChatFormTest, MuchTextKeepsOnlyItsEndAndEditsBeforeItShowNothing) {
    kavio::test::TempHome home;
    struct Case {
        const char* what;
        std::string end;
        int wireUnits; // of a line end, as the peer counts them
    };
    for (const Case& c : {Case{"CR LF", "\r\n", 2}, Case{"paragraph separators", "\u2029", 1}}) {
        SCOPED_TRACE(c.what);
        TfrmPrivChat chat;
        const TRemoteChatText& kept = chat.RemoteText();
        const auto command = [&](const char* com, int p3, const std::string& p5 = {}) {
            chat.ApplyRemoteCommand(7, com, p3, 0, p5.data(), static_cast<int>(p5.size()));
            chat.ShowRemoteText();
            return chat.memoRemote->toPlainText().toStdString();
        };
        const std::string body(size_t(1) << 19, 'w');
        std::string whole; // as the editor keeps it, every line end one '\n' (as the box shows it)
        const int lines = 8;
        for (int i = 0; i < lines; ++i) {
            command("p", 0, std::to_string(i) + body + c.end);
            whole += std::to_string(i) + body + "\n";
        }
        EXPECT_LE(kept.Kept().size(), TRemoteChatText::KeptBound + ChatBounds::MaxLineShown);
        EXPECT_GT(kept.KeptFrom(), 0);
        EXPECT_EQ(kept.Length(), TRemoteChatText::Position(whole.size()));
        EXPECT_EQ(kept.KeptFrom() + kept.Kept().size(), kept.Length());
        const std::string shown = command("m", 0);
        const std::string ideal = shownOf(whole, whole.size());
        // The end of the view of the whole text from a line on, below a line that counts the
        // lines before it (each of them shown in the whole view as its start and its cut line).
        const std::string rest = shown.substr(shown.find('\n') + 1);
        ASSERT_GT(rest.size(), size_t(ChatBounds::MaxLineShown));
        ASSERT_LE(rest.size(), ideal.size());
        EXPECT_TRUE(same(ideal.substr(ideal.size() - rest.size()), rest))
            << "the end of the view of the whole text";
        const std::string before = ideal.substr(0, ideal.size() - rest.size());
        EXPECT_TRUE(before.empty() || before.back() == '\n') << "from a line on";
        EXPECT_EQ(
            shown.substr(0, shown.size() - rest.size()),
            ChatBounds::EarlierLinesLine(std::count(before.begin(), before.end(), '\n') / 2).toStdString() +
                "\n");

        // Edits at the text's start, long gone from the kept part.
        EXPECT_TRUE(same(command("m", 3), shown));
        EXPECT_TRUE(same(command("k", 'x'), shown));
        EXPECT_LT(chat.RemoteSelStart, kept.KeptFrom());
        EXPECT_TRUE(same(command("m", 0), shown));
        EXPECT_TRUE(same(command("d", 0), shown));
        EXPECT_EQ(kept.Length(), TRemoteChatText::Position(whole.size()));
        // Positions after them still count every character and line end the peer sent.
        EXPECT_TRUE(same(command("m", std::numeric_limits<int>::max()), shown));
        EXPECT_EQ(chat.RemoteSelStart, kept.Length());
        EXPECT_TRUE(same(command("k", '!'), shown + "!"));
        const int lastLine = static_cast<int>(whole.size()) + lines * (c.wireUnits - 1);
        EXPECT_TRUE(same(command("m", lastLine), shown + "!"));
        EXPECT_TRUE(same(command("k", 'A'), shown + "A!"));

        EXPECT_EQ(command("c", 0), "");
        EXPECT_EQ(kept.Length(), 0);
        EXPECT_EQ(kept.KeptFrom(), 0);
        EXPECT_EQ(command("k", 'z'), "z");
    }
}

// A line is cut on a whole character, and the cut line counts characters, not UTF-16 units.
TEST(PrivChatFormTest, ALineIsCutOnAWholeCharacter) {
    kavio::test::TempHome home;
    TfrmPrivChat chat;
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QByteArray line = ("a" + emoji.repeated(9000) + "\r\n").toUtf8();
    chat.ApplyRemoteCommand(7, "p", 0, 0, line.data(), static_cast<int>(line.size()));
    chat.ShowRemoteText();
    // 'a' and 8191 pairs fill the bound but one unit, which would take half a pair.
    EXPECT_TRUE(same(chat.memoRemote->toPlainText().toStdString(),
                     ("a" + emoji.repeated(8191) + "\n" + ChatBounds::CutLine(809) + "\n").toStdString()));
}

// A long text is decoded a part at a time: a character or a CR LF pair that a part's end would
// cut is taken whole (shifted by up to two bytes, the text puts a part's end at every place of
// its characters).
TEST(PrivChatFormTest, ALongTextKeepsItsCharactersAndLineBreaksWhole) {
    kavio::test::TempHome home;
    struct Case {
        const char* utf8;
        const char16_t* kept;
    };
    for (const Case c : {Case{"\xE2\x82\xAC", u"\u20ac"}, Case{"\r\n", u"\n"}}) {
        for (int shift = 0; shift < 3; ++shift) {
            SCOPED_TRACE(std::string(c.utf8) + " shifted by " + std::to_string(shift));
            TfrmPrivChat chat;
            std::string text(size_t(shift), 'x');
            QString kept(shift, u'x');
            while (text.size() < (1u << 20))
                text += c.utf8;
            kept += QString::fromUtf16(c.kept).repeated(qsizetype(text.size() - size_t(shift)) /
                                                        qsizetype(std::strlen(c.utf8)));
            chat.ApplyRemoteCommand(7, "p", 0, 0, text.data(), static_cast<int>(text.size()));
            EXPECT_TRUE(chat.RemoteText().Kept() == kept);
            EXPECT_EQ(chat.RemoteSelStart, kept.size());
        }
    }
}

// Keys that arrive in one turn of the loop reach memoRemote as one edit. The line the peer types
// in shows its newest characters up to the current line's bound, so a key at the end of a long
// one only adds itself, and the part shown is not laid out again; once the peer goes to the next
// line, the line is shown from its start to the line bound.
TEST(PrivChatFormTest, TheKeysOfOneTurnAreOneEditAndALongLineIsNotShownAgain) {
    kavio::test::TempHome home;
    TfrmPrivChat chat;
    chat.show();
    std::vector<int> edits; // where each edit of the box starts
    QObject::connect(chat.memoRemote->document(), &QTextDocument::contentsChange,
                     [&](int at, int, int) { edits.push_back(at); });
    const int bound = ChatBounds::MaxCurrentLineShown;
    const auto before = [](int n) { return ChatBounds::CutHeadLine(n) + "\n"; };
    struct Case {
        const char* what;
        int keys;
        int code;
        QString shown;
        qsizetype keptBefore; // what stays of the box's text before the edit
    };
    const Case cases[] = {
        {"a burst", 500, 'w', QString(500, u'w'), 0},
        {"one key", 1, 'w', QString(501, u'w'), 500},
        {"a burst past the current line's bound shows its newest characters", bound, 'w',
         before(512) + QString(1013, u'w'), 0},
        {"one key at the end of the long line", 1, 'w', before(512) + QString(1014, u'w'),
         before(512).size() + 1013},
        {"a burst at its end moves the part shown on", 500, 'w', before(1024) + QString(1002, u'w'), 1},
        {"Enter shows the line's start", 1, 13, QString(bound + 1002, u'w') + "\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edits.clear();
        for (int i = 0; i < c.keys; ++i)
            chat.ApplyRemoteCommand(7, "k", c.code, 0, nullptr, 0);
        QCoreApplication::processEvents();
        EXPECT_TRUE(same(chat.memoRemote->toPlainText().toStdString(), c.shown.toStdString()));
        ASSERT_EQ(edits.size(), 1u);
        EXPECT_GE(edits.front(), c.keptBefore);
    }
}

// The line the peer types in shows its part around the caret, with the characters before and
// after it counted, and the caret in view.
TEST(PrivChatFormTest, TheLineTypedInShowsThePartAroundTheCaret) {
    kavio::test::TempHome home;
    TfrmPrivChat chat;
    chat.show();
    std::string line;
    for (int i = 0; i < 26000; ++i)
        line += char('a' + i % 26);
    chat.ApplyRemoteCommand(7, "p", 0, 0, line.data(), static_cast<int>(line.size()));
    const size_t bound = ChatBounds::MaxCurrentLineShown;
    struct Case {
        const char* what;
        int caret;
        size_t start; // of the part shown, which moves by half the bound at a time
    };
    for (const Case c : {Case{"at the end, its newest characters", 26000, 25088}, Case{"at the start", 0, 0},
                         Case{"in the middle", 13000, 12288}, Case{"at the end again", 26000, 25088}}) {
        SCOPED_TRACE(c.what);
        chat.ApplyRemoteCommand(7, "m", c.caret, 0, nullptr, 0);
        chat.ShowRemoteText();
        const std::string part = line.substr(c.start, bound);
        const size_t after = line.size() - c.start - part.size();
        const std::string head =
            c.start > 0 ? ChatBounds::CutHeadLine(qsizetype(c.start)).toStdString() + "\n" : "";
        EXPECT_EQ(chat.memoRemote->toPlainText().toStdString(),
                  head + part +
                      (after > 0 ? "\n" + ChatBounds::CutLine(qsizetype(after)).toStdString() : ""));
        EXPECT_EQ(chat.memoRemote->textCursor().position(), int(head.size() + size_t(c.caret) - c.start));
        QCoreApplication::processEvents();
        EXPECT_TRUE(chat.memoRemote->viewport()->rect().contains(chat.memoRemote->cursorRect()));
    }
}

// A text of many short lines shows no more lines than the bound, the last ones, below a line
// saying how many are not shown. A line ends wherever the text document makes a line, as the
// viewer counts them.
TEST(PrivChatFormTest, ATextOfManyShortLinesShowsItsLastLinesUpToTheBound) {
    kavio::test::TempHome home;
    struct Case {
        const char* what;
        std::string line;
        int lines;
        std::string end = "\r\n";
    };
    const int past = 3 * ChatBounds::MaxLinesShown;
    for (const Case& c :
         {Case{"line breaks", "", 300000}, Case{"one character a line", "x", 200000},
          Case{"just within the bound", "x", ChatBounds::MaxLinesShown - 2},
          Case{"just past it", "x", ChatBounds::MaxLinesShown - 1}, Case{"line feeds alone", "x", past, "\n"},
          Case{"CRs alone", "x", past, "\r"}, Case{"line separators", "x", past, "\u2028"},
          Case{"paragraph separators", "x", past, "\u2029"}, Case{"frame starts", "x", past, "\uFDD0"},
          Case{"frame ends", "x", past, "\uFDD1"}}) {
        SCOPED_TRACE(c.what);
        TfrmPrivChat chat;
        std::string text;
        for (int i = 0; i < c.lines; ++i)
            text += c.line + c.end;
        chat.ApplyRemoteCommand(7, "p", 0, 0, text.data(), static_cast<int>(text.size()));
        chat.ShowRemoteText();
        const QTextDocument* shown = chat.memoRemote->document();
        const int notShown = c.lines + 1 - (ChatBounds::MaxLinesShown - 1); // the typing line below them
        if (notShown > 0) {
            EXPECT_EQ(shown->blockCount(), ChatBounds::MaxLinesShown);
            EXPECT_EQ(shown->firstBlock().text(), ChatBounds::EarlierLinesLine(notShown));
        } else {
            EXPECT_EQ(shown->blockCount(), c.lines + 1);
        }
        EXPECT_EQ(shown->lastBlock().previous().text().toStdString(), c.line);
        EXPECT_EQ(chat.memoRemote->textCursor().position(), shown->characterCount() - 1);

        // One more line scrolls one back: the box changes at its top and its end only.
        int changed = 0;
        QObject::connect(shown, &QTextDocument::contentsChange,
                         [&](int, int removed, int added) { changed += removed + added; });
        chat.ApplyRemoteCommand(7, "p", 0, 0, "y\r\n", 3);
        chat.ShowRemoteText();
        EXPECT_LT(changed, 200);
        EXPECT_EQ(shown->lastBlock().previous().text(), "y");
        if (notShown > 0) {
            EXPECT_EQ(shown->blockCount(), ChatBounds::MaxLinesShown);
            EXPECT_EQ(shown->firstBlock().text(), ChatBounds::EarlierLinesLine(notShown + 1));
        }
    }
}

struct EraseCase {
    const char* what;
    const char16_t* text;
    int caret;
    bool forward; // Delete, else Backspace
    const char16_t* after;
    friend void PrintTo(const EraseCase& c, std::ostream* os) { *os << c.what; }
};

// The peer's Backspace and Delete take the whole character our own keys take, and its next key
// lands where it typed it.
TEST(PrivChatFormTest, ThePeersBackspaceAndDeleteTakeWholeCharactersAsOurKeysDo) {
    kavio::test::TempHome home;
    const EraseCase cases[] = {
        {"Backspace after an emoji", u"a\U0001F600b", 3, false, u"ab"},
        {"Delete before an emoji", u"a\U0001F600b", 1, true, u"ab"},
        {"Backspace after a letter and its accent", u"xe\u0301y", 3, false, u"xy"},
        {"Delete before a flag", u"\U0001F1EB\U0001F1F7!", 0, true, u"!"},
        {"Backspace after a line break", u"a\nb", 2, false, u"ab"},
        {"Delete before a line break", u"a\nb", 1, true, u"ab"},
        {"Backspace after an emoji alone", u"\U0001F600", 2, false, u""},
    };
    for (const EraseCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString text = QString::fromUtf16(c.text);
        TfrmPrivChat chat;
        chat.memoLocal->setPlainText(text);
        chat.memoLocal->Select({c.caret, 0});
        if (c.forward)
            QTest::keyClick(chat.memoLocal, Qt::Key_Delete);
        else
            chat.TypeCharacter(TfrmPrivChat::chBackspace);
        EXPECT_EQ(chat.memoLocal->toPlainText(), QString::fromUtf16(c.after)) << "our own key";

        const QByteArray utf8 = text.toUtf8();
        chat.ApplyRemoteCommand(7, "p", 0, 0, utf8.data(), static_cast<int>(utf8.size()));
        chat.RemoteSelStart = chat.RemoteSelEnd = c.caret;
        if (c.forward)
            chat.ApplyRemoteCommand(7, "d", 0, 0, nullptr, 0);
        else
            chat.ApplyRemoteCommand(7, "k", TfrmPrivChat::chBackspace, 0, nullptr, 0);
        chat.ApplyRemoteCommand(7, "k", '_', 0, nullptr, 0);
        chat.ShowRemoteText();
        EXPECT_EQ(chat.memoRemote->toPlainText(),
                  chat.memoLocal->toPlainText().insert(chat.memoLocal->textCursor().position(), u'_'));
    }
}

// Escape empties the box, and what is typed after it stays: by keys, inside a paste (wherever
// the paste's slices fall around it), and pressed while a paste is being typed out.
TEST(PrivChatFormTest, EscapeEmptiesTheBoxAndKeepsWhatIsTypedAfterIt) {
    kavio::test::TempHome home;
    QString letters;
    for (int i = 0; i < 1000; ++i)
        letters += QChar(u'a' + i % 26);
    const auto escapeAt = [&](int at) {
        QString text = letters;
        text[at] = QChar(TfrmPrivChat::chEscape);
        return text;
    };
    struct Case {
        const char* what;
        std::function<void(TfrmPrivChat&)> type;
        QString after;
    };
    const Case cases[] = {
        {"by keys",
         [](TfrmPrivChat& chat) {
             QTest::keyClick(chat.memoLocal, Qt::Key_Escape);
             QTest::keyClicks(chat.memoLocal, "new");
         },
         "new"},
        {"first in a paste", [&](TfrmPrivChat& chat) { chat.PasteText(escapeAt(0)); }, letters.mid(1)},
        {"within a paste's first slice", [&](TfrmPrivChat& chat) { chat.PasteText(escapeAt(200)); },
         letters.mid(201)},
        {"at a later slice's start", [&](TfrmPrivChat& chat) { chat.PasteText(escapeAt(256)); },
         letters.mid(257)},
        {"within a later slice", [&](TfrmPrivChat& chat) { chat.PasteText(escapeAt(700)); },
         letters.mid(701)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TfrmPrivChat chat;
        QTest::keyClicks(chat.memoLocal, "old");
        c.type(chat);
        EXPECT_EQ(chat.memoLocal->toPlainText(), c.after);
        EXPECT_EQ(chat.memoLocal->textCursor().position(), c.after.size());
    }

    // The key pressed between two slices of a paste: the paste's later characters stay.
    TfrmPrivChat chat;
    QTest::keyClicks(chat.memoLocal, "old");
    QMetaObject::invokeMethod(
        &chat, [&] { QTest::keyClick(chat.memoLocal, Qt::Key_Escape); }, Qt::QueuedConnection);
    chat.PasteText(letters);
    const QString kept = chat.memoLocal->toPlainText();
    EXPECT_TRUE(letters.endsWith(kept)) << kept.toStdString();
    EXPECT_GT(kept.size(), 0);
    EXPECT_LT(kept.size(), letters.size());
}

// A line too long to keep whole is kept from within on a whole character, and the counts of
// what is not shown of it stay exact, whether it is still typed in or done.
TEST(PrivChatFormTest, ALineKeptFromWithinCountsItsCharactersExactly) {
    kavio::test::TempHome home;
    TfrmPrivChat chat;
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // An odd unit at the end puts the kept part's start within a pair.
    const qsizetype characters = (TRemoteChatText::KeptBound + 3 * ChatBounds::MaxLineShown) / 2 + 1;
    const QByteArray line = (emoji.repeated(characters - 1) + "z").toUtf8();
    chat.ApplyRemoteCommand(7, "p", 0, 0, line.data(), static_cast<int>(line.size()));
    ASSERT_GT(chat.RemoteText().KeptFrom(), 0);
    EXPECT_FALSE(chat.RemoteText().Kept().front().isLowSurrogate());

    chat.ShowRemoteText();
    const QString typing = chat.memoRemote->toPlainText();
    const QString part = typing.sliced(typing.indexOf(u'\n') + 1);
    EXPECT_TRUE(part.endsWith(emoji + "z"));
    EXPECT_EQ(typing, ChatBounds::CutHeadLine(characters - ChatBounds::Characters(part)) + "\n" + part);

    chat.ApplyRemoteCommand(7, "k", TfrmPrivChat::chReturn, 0, nullptr, 0);
    chat.ShowRemoteText();
    const QString start = emoji.repeated(ChatBounds::MaxLineShown / 2);
    EXPECT_EQ(chat.memoRemote->toPlainText(),
              start + "\n" + ChatBounds::CutLine(characters - ChatBounds::MaxLineShown / 2) + "\n");
}

// The box takes the view's changes a whole character at a time, even where two characters share
// a first or a second half.
TEST(PrivChatFormTest, TheBoxIsEditedInWholeCharacters) {
    kavio::test::TempHome home;
    struct Case {
        const char* what;
        const char* from;
        const char* to;
    };
    for (const Case c : {Case{"the same first half", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x81"},
                         Case{"the same second half", "\xF0\x9F\x98\x80", "\xF0\x90\x98\x80"}}) {
        SCOPED_TRACE(c.what);
        TfrmPrivChat chat;
        const std::string text = std::string("a") + c.from + "b";
        chat.ApplyRemoteCommand(7, "p", 0, 0, text.data(), static_cast<int>(text.size()));
        chat.ShowRemoteText();
        std::vector<std::pair<int, int>> edits; // where each edit's new text starts and ends
        QObject::connect(chat.memoRemote->document(), &QTextDocument::contentsChange,
                         [&](int at, int, int added) { edits.emplace_back(at, at + added); });
        chat.ApplyRemoteCommand(7, "s", 1, 2, nullptr, 0);
        chat.ApplyRemoteCommand(7, "p", 0, 0, c.to, 4);
        chat.ShowRemoteText();
        const QString shown = chat.memoRemote->toPlainText();
        EXPECT_EQ(shown, QString::fromUtf8("a" + std::string(c.to) + "b"));
        ASSERT_FALSE(edits.empty());
        for (const auto& [from, to] : edits)
            for (const int at : {from, to})
                EXPECT_FALSE(at > 0 && at < shown.size() && shown[at].isLowSurrogate()) << at;
    }
}

TEST(PrivChatFormTest, ControlsAndPeer) {
    kavio::test::TempHome home;
    TfrmPrivChat chat;
    EXPECT_EQ(chat.objectName(), "frmPrivChat");
    EXPECT_EQ(chat.minimumSize(), QSize(300, 300));
    EXPECT_TRUE(chat.memoRemote->isReadOnly());
    EXPECT_FALSE(chat.memoLocal->isReadOnly());
    EXPECT_FALSE(chat.memoLocal->acceptDrops()) << "text may reach the box only through the chat";
    EXPECT_FALSE(chat.btnProfile->isEnabled());
    chat.SetPeerUid("ab");
    EXPECT_FALSE(chat.btnProfile->isEnabled());
    chat.SetPeerUid("6b6176696f6563686f31");
    EXPECT_TRUE(chat.btnProfile->isEnabled());
    chat.SetPeerName("<b>Echo</b>");
    EXPECT_EQ(chat.windowTitle(), "<b>Echo</b>");
}

TEST(PrivChatFormTest, TheSavedRemoteHeightIsTakenOnlyWhereTheLocalPaneKeepsItsRoom) {
    kavio::test::TempHome home;
    Settings = std::make_unique<TKAV2Settings>();
    {
        TfrmPrivChat first; // leaves a saved position behind
        first.show();
    }
    struct Case {
        int saved;
        bool taken;
    };
    for (const Case c : {Case{60, true}, Case{5000, false}, Case{-3, false}}) {
        SCOPED_TRACE(c.saved);
        KWIni::WriteInteger(Settings->IniFile, "PrivChat", "MemoRemote", c.saved);
        TfrmPrivChat chat;
        chat.show();
        QApplication::processEvents();
        if (c.taken) {
            EXPECT_EQ(chat.memoRemote->height(), c.saved);
        }
        EXPECT_GE(chat.memoLocal->height(), chat.memoLocal->minimumHeight());
        EXPECT_GT(chat.memoRemote->height(), 0);
    }
    Settings.reset();
}

} // namespace
