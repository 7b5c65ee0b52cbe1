#include "PrivChatForm.h"
#include "ChatBounds.h"
#include "KAV2Settings.h"
#include "KWIni.h"
#include "KeystrokeMemo.h"
#include "QtTestEnvironment.h"
#include "TempDir.h"

#include <QApplication>
#include <QPushButton>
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
        RemoteCase{"Delete a selection", "abcd", 1, 3, "d", 0, 0, nullptr, 0, "ad", 1, 1},
        RemoteCase{"Delete at the end", "ab", 2, 2, "d", 0, 0, nullptr, 0, "ab", 2, 2},
        RemoteCase{"clear", "ab\ncd", 2, 4, "c", 0, 0, nullptr, 0, "", 0, 0},
        RemoteCase{"caret counts CR LF as two", "ab\ncd", 0, 0, "m", 4, 0, nullptr, 0, "ab\ncd", 3, 3},
        RemoteCase{"caret before the text", "ab", 1, 1, "m", -5, 0, nullptr, 0, "ab", 0, 0},
        RemoteCase{"caret past the text", "ab", 1, 1, "m", 1 << 30, 0, nullptr, 0, "ab", 2, 2},
        RemoteCase{"selection over a line break", "ab\ncd", 0, 0, "s", 1, 4, nullptr, 0, "ab\ncd", 1, 4},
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
// to the pane bound, each cut to the line bound (the caret's line to the current line's).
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
    const auto bound = [&](size_t line) {
        return size_t(line == current ? ChatBounds::MaxCurrentLineShown : ChatBounds::MaxLineShown);
    };
    size_t counted = 0;
    size_t first = lines.size();
    for (; first > 0; --first) {
        counted += std::min(lines[first - 1].size(), bound(first - 1)) + (first == lines.size() ? 0 : 1);
        if (counted > size_t(ChatBounds::MaxPaneShown))
            break;
    }
    std::string shown;
    for (size_t line = first; line < lines.size(); ++line) {
        shown += line == first ? "" : "\n";
        shown += lines[line].substr(0, bound(line));
        if (lines[line].size() > bound(line))
            shown += "\n" + ChatBounds::CutLine(qsizetype(lines[line].size() - bound(line))).toStdString();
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
// before the kept part changes nothing shown.
TEST(PrivChatFormTest, MuchTextKeepsOnlyItsEndAndEditsBeforeItShowNothing) {
    kavio::test::TempHome home;
    TfrmPrivChat chat;
    const TRemoteChatText& kept = chat.RemoteText();
    const auto command = [&](const char* com, int p3, const std::string& p5 = {}) {
        chat.ApplyRemoteCommand(7, com, p3, 0, p5.data(), static_cast<int>(p5.size()));
        chat.ShowRemoteText();
        return chat.memoRemote->toPlainText().toStdString();
    };
    const std::string body(size_t(1) << 19, 'w');
    std::string whole; // as the editor keeps it
    const int lines = 8;
    for (int i = 0; i < lines; ++i) {
        command("p", 0, std::to_string(i) + body + "\r\n");
        whole += std::to_string(i) + body + "\n";
    }
    EXPECT_LE(kept.Kept().size(), TRemoteChatText::KeptBound + ChatBounds::MaxLineShown);
    EXPECT_GT(kept.KeptFrom(), 0);
    EXPECT_EQ(kept.Length(), TRemoteChatText::Position(whole.size()));
    EXPECT_EQ(kept.KeptFrom() + kept.Kept().size(), kept.Length());
    const std::string shown = command("m", 0);
    const std::string ideal = shownOf(whole, whole.size());
    ASSERT_GT(shown.size(), size_t(ChatBounds::MaxLineShown));
    ASSERT_LE(shown.size(), ideal.size());
    EXPECT_TRUE(same(ideal.substr(ideal.size() - shown.size()), shown))
        << "the end of the view of the whole text";
    EXPECT_TRUE(shown.size() == ideal.size() || ideal[ideal.size() - shown.size() - 1] == '\n')
        << "from a line on";

    // Edits at the text's start, long gone from the kept part.
    EXPECT_TRUE(same(command("m", 3), shown));
    EXPECT_TRUE(same(command("k", 'x'), shown));
    EXPECT_LT(chat.RemoteSelStart, kept.KeptFrom());
    EXPECT_TRUE(same(command("m", 0), shown));
    EXPECT_TRUE(same(command("d", 0), shown));
    EXPECT_EQ(kept.Length(), TRemoteChatText::Position(whole.size()));
    // Positions after them still count every character and line break the peer sent.
    EXPECT_TRUE(same(command("m", std::numeric_limits<int>::max()), shown));
    EXPECT_EQ(chat.RemoteSelStart, kept.Length());
    EXPECT_TRUE(same(command("k", '!'), shown + "!"));
    const int lastLine = static_cast<int>(whole.size()) + lines; // as the peer counts: CR LF
    EXPECT_TRUE(same(command("m", lastLine), shown + "!"));
    EXPECT_TRUE(same(command("k", 'A'), shown + "A!"));

    EXPECT_EQ(command("c", 0), "");
    EXPECT_EQ(kept.Length(), 0);
    EXPECT_EQ(kept.KeptFrom(), 0);
    EXPECT_EQ(command("k", 'z'), "z");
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
// in is cut to the current line's bound, so a key at the end of a long one changes only the line
// that counts what is left out, and the part shown is not laid out again; once the peer goes to
// the next line, the line is shown to the line bound.
TEST(PrivChatFormTest, TheKeysOfOneTurnAreOneEditAndALongLineIsNotShownAgain) {
    kavio::test::TempHome home;
    TfrmPrivChat chat;
    chat.show();
    std::vector<int> edits; // where each edit of the box starts
    QObject::connect(chat.memoRemote->document(), &QTextDocument::contentsChange,
                     [&](int at, int, int) { edits.push_back(at); });
    const int bound = ChatBounds::MaxCurrentLineShown;
    const QString head(bound, u'w');
    struct Case {
        const char* what;
        int keys;
        int code;
        QString shown;
        int keptBefore; // what stays of the box's text before the edit
    };
    const Case cases[] = {
        {"a burst", 500, 'w', QString(500, u'w'), 0},
        {"one key", 1, 'w', QString(501, u'w'), 500},
        {"a burst past the current line's bound", bound, 'w', head + "\n" + ChatBounds::CutLine(501), 501},
        {"one key at the end of the long line", 1, 'w', head + "\n" + ChatBounds::CutLine(502), bound + 1},
        {"a burst at its end", 500, 'w', head + "\n" + ChatBounds::CutLine(1002), bound + 1},
        {"Enter", 1, 13, QString(bound + 1002, u'w') + "\n", bound},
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
