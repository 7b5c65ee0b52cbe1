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

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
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

// The peer's text as memoRemote must show it: its tail within the pane bound while every line
// there is short enough, else its last lines cut to the line bound.
std::string shownOf(const std::string& text) {
    const auto keep = [](const std::string& line) {
        if (line.size() <= size_t(ChatBounds::MaxLineShown))
            return line;
        return line.substr(0, size_t(ChatBounds::MaxLineShown)) + "\n" +
               ChatBounds::CutLine(qsizetype(line.size()) - ChatBounds::MaxLineShown).toStdString();
    };
    std::vector<std::string> lines;
    for (size_t from = 0;;) {
        const size_t brk = text.find('\n', from);
        lines.push_back(text.substr(from, brk - from));
        if (brk == std::string::npos)
            break;
        from = brk + 1;
    }
    size_t counted = 0;
    auto first = lines.end();
    for (; first != lines.begin(); --first) {
        const std::string& line = *(first - 1);
        counted += std::min(line.size(), size_t(ChatBounds::MaxLineShown)) + (first == lines.end() ? 0 : 1);
        if (counted > size_t(ChatBounds::MaxPaneShown))
            break;
    }
    std::string shown;
    for (auto line = first; line != lines.end(); ++line)
        shown += (line == first ? "" : "\n") + keep(*line);
    return shown;
}

// Commands of the peer that make its text long: the whole text is kept and every command keeps
// applying to it as at the peer, while memoRemote shows a bounded part of it.
TEST(PrivChatFormTest, ALongTextIsKeptWholeAndShownBounded) {
    kavio::test::TempHome home;
    TfrmPrivChat chat;
    const auto paste = [&](const std::string& text) {
        chat.ApplyRemoteCommand(7, "p", 0, 0, text.data(), static_cast<int>(text.size()));
    };
    const auto key = [&](int code) { chat.ApplyRemoteCommand(7, "k", code, 0, nullptr, 0); };
    const auto move = [&](int wire) { chat.ApplyRemoteCommand(7, "m", wire, 0, nullptr, 0); };
    const std::string longLine(size_t(ChatBounds::MaxLineShown) + 100, 'w');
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
        EXPECT_EQ(chat.RemoteText().Text().toStdString(), step.text);
        chat.ShowRemoteText();
        const std::string shown = chat.memoRemote->toPlainText().toStdString();
        EXPECT_LE(shown.size(), size_t(ChatBounds::MaxPaneShown) + 100);
        EXPECT_EQ(shown, shownOf(step.text));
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
