#include "PrivChatForm.h"
#include "KAV2Settings.h"
#include "KWIni.h"
#include "KeystrokeMemo.h"
#include "QtTestEnvironment.h"
#include "TempDir.h"

#include <QApplication>
#include <QPushButton>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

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
    chat.memoRemote->setPlainText(QString::fromUtf8(c.text));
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
