// Private chats with Echo, the stand-in engine's loopback user, through the real main window.
#include "MainFormFixture.h"

#include "AcceptCallForm.h"
#include "ChatBounds.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "KavioVideoMan.h"
#include "KeystrokeMemo.h"
#include "PrivChatForm.h"
#include "ProfileGetForm.h"
#include "RecordingSoundPlayer.h"
#include "VideoWindowForm.h"
#include "kavioCallMan.h"

#include <QClipboard>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include <gmock/gmock.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace mainform_test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Drives private chats through the real main window, with Echo as the peer. Each test starts the
// client, scripts an incoming call from Echo on a fixed channel and accepts it. It then checks the
// chat window, the video docked beside it, the keyboard commands handed to the engine, and what
// Echo's replay writes into memoRemote. The dwyco_script log records engine calls: tests clear it
// right before the step they measure and read it back through sentCommands or countOf. runUntil
// turns the event loop until a condition holds, because engine reports and window deletions arrive
// later.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Echo's uid in the hex form that PeerUid holds; uidFromHex turns it into what the scripted call
// carries.
const std::string EchoUid = "6b6176696f6563686f31";
constexpr int EchoChannel = 41;

// The keyboard commands the engine was given: the letter and its numbers ("k 97", "s 1 2").
std::vector<std::string> sentCommands() {
    std::vector<std::string> out;
    for (const auto& c : dwyco_script::calls("dwyco_command_from_keyboard")) {
        std::string line(1, static_cast<char>(std::stoi(c.arg("com"))));
        line += " " + c.arg("arg1");
        // Only a selection has a second number, so a key reads "k 97" and a selection starting at
        // 3 that is 1 long reads "s 3 1".
        if (line[0] == 's')
            line += " " + c.arg("arg2");
        out.push_back(line);
    }
    return out;
}

std::string text(const TKeystrokeMemo* memo) {
    return memo->toPlainText().toStdString();
}

class MainFormChats : public MainFormFixture {
protected:
    // A logged-in client that accepted Echo's call; the chat window is open and knows Echo.
    TfrmPrivChat* chatWithEcho() {
        TfrmKAV2Main& f = started();
        // The call is scripted only once login has been reported; earlier, the client would not be
        // ready to take it.
        EXPECT_TRUE(runUntil([] { return callbackSeen("login_result"); }));
        dwyco_script::incomingCall(EchoChannel, "Echo", "Loopback", dwyco_script::uidFromHex(EchoUid),
                                   dwyco_script::Trigger::now());
        // Accepts through CallMan directly, so no accept prompt is shown; the second test drives
        // that prompt instead.
        f.ConMan->CallMan->AcceptCall(EchoChannel);
        // The window can exist before the peer's uid reaches it, so the wait also needs PeerUid to
        // be filled.
        EXPECT_TRUE(runUntil([] {
            TfrmPrivChat* chat = KAVIOWinMan::FindPrivateChat(EchoChannel);
            return chat && !chat->PeerUid.empty();
        }));
        TfrmPrivChat* chat = KAVIOWinMan::FindPrivateChat(EchoChannel);
        // Drops the login and call traffic, so each test counts only the engine calls of its own
        // steps.
        dwyco_script::clearLog();
        return chat;
    }

    // Waits until Echo's echo has brought memoRemote level with memoLocal.
    static bool echoed(TfrmPrivChat* chat) {
        // Text alone would miss a caret or selection that was not replayed, so both ends of the
        // selection must match too; this is false if runUntil gives up.
        return runUntil([chat] {
            const QTextCursor local = chat->memoLocal->textCursor();
            const QTextCursor remote = chat->memoRemote->textCursor();
            return text(chat->memoRemote) == text(chat->memoLocal) &&
                   remote.selectionStart() == local.selectionStart() &&
                   remote.selectionEnd() == local.selectionEnd();
        });
    }
};

TEST_F(MainFormChats, AnAcceptedCallFromEchoOpensTheChatDockedBesideItsVideo) {
    QPointer<TfrmPrivChat> chat = chatWithEcho();
    ASSERT_TRUE(chat);
    TfrmKAV2Main& f = form();
    ASSERT_EQ(f.FPrivateChats.size(), 1u);
    EXPECT_EQ(f.FPrivateChats[0], chat);
    EXPECT_TRUE(chat->isVisible());
    EXPECT_EQ(chat->windowTitle(), "private w/ Echo");
    EXPECT_EQ(chat->PeerUid, EchoUid);
    EXPECT_TRUE(chat->btnProfile->isEnabled());
    // Cleared so that the profile click accounts for exactly the one dwyco_get_profile below.
    dwyco_script::clearLog();
    chat->btnProfile->click();
    EXPECT_THAT(KAVIOWinMan::ProfileViewers(), ElementsAre(::testing::Field(&TfrmProfileGet::FUid, EchoUid)));
    ASSERT_EQ(dwyco_script::calls("dwyco_get_profile").size(), 1u);
    // The directory stays hidden while a private call is up; the hangup test checks that it comes
    // back.
    EXPECT_FALSE(f.DirectoryShown);
    auto* videos = dynamic_cast<TKAV2VideoMan*>(f.ConMan->VideoMan.get());
    ASSERT_NE(videos, nullptr);
    TfrmVideoWindow* video = videos->FindVideoWindow(TKAV2VideoMan::fmChannel, EchoChannel);
    ASSERT_NE(video, nullptr);
    const QRect c = chat->frameGeometry();
    const QRect v = video->frameGeometry();
    EXPECT_EQ(v.top(), c.top());
    // The video docks on either side: its left edge at the chat's right edge, or its right edge at
    // the chat's left.
    EXPECT_TRUE(v.left() == c.left() + c.width() || v.left() + v.width() == c.left())
        << "chat " << c.left() << "+" << c.width() << ", video " << v.left() << "+" << v.width();
}

TEST_F(MainFormChats, EchosCallAnsweredYesOpensTheDockedChatAndClosingItEndsTheCall) {
    TfrmKAV2Main& f = started();
    ASSERT_TRUE(runUntil([] { return callbackSeen("login_result"); }));
    dwyco_script::incomingCall(EchoChannel, "Echo", "Loopback", dwyco_script::uidFromHex(EchoUid),
                               dwyco_script::Trigger::now());
    // No AcceptCall here, so the client asks the user and the prompt must appear before it can be
    // answered.
    ASSERT_TRUE(runUntil([] { return KAVIOWinMan::FindForm("TfrmAcceptCall") != nullptr; }));
    auto* prompt = qobject_cast<TfrmAcceptCall*>(KAVIOWinMan::FindForm("TfrmAcceptCall"));
    ASSERT_NE(prompt, nullptr);
    prompt->findChild<QPushButton*>("btnYes")->click();

    ASSERT_TRUE(runUntil([] { return KAVIOWinMan::FindPrivateChat(EchoChannel) != nullptr; }));
    QPointer<TfrmPrivChat> chat = KAVIOWinMan::FindPrivateChat(EchoChannel);
    auto* videos = dynamic_cast<TKAV2VideoMan*>(f.ConMan->VideoMan.get());
    ASSERT_NE(videos, nullptr);
    TfrmVideoWindow* video = videos->FindVideoWindow(TKAV2VideoMan::fmChannel, EchoChannel);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->frameGeometry().top(), chat->frameGeometry().top());

    dwyco_script::clearLog();
    chat->close();
    // The close asks the engine to destroy the channel at once; the window itself goes later,
    // hence the QPointer and runUntil.
    EXPECT_EQ(countOf("dwyco_destroy_channel"), 1u);
    EXPECT_TRUE(runUntil([&] { return chat.isNull(); }));
    EXPECT_THAT(f.FPrivateChats, IsEmpty());
    EXPECT_EQ(videos->FindVideoWindow(TKAV2VideoMan::fmChannel, EchoChannel), nullptr);
}

// One keystroke case: the box's text before, the action on the memo, the commands expected in
// sentCommands' format, and the text expected after.
struct TypingCase {
    const char* what;
    const char* before; // memoLocal's text, the caret at its end
    std::function<void(TKeystrokeMemo*)> act;
    // Empty when the action must send nothing at all.
    std::vector<std::string> sent;
    const char* after;
    friend void PrintTo(const TypingCase& c, std::ostream* os) { *os << c.what; }
};

TEST_F(MainFormChats, TypingRightAfterTheChatOpensGoesToTheLocalBox) {
    TfrmPrivChat* chat = chatWithEcho();
    ASSERT_NE(chat, nullptr);
    chat->activateWindow();
    ASSERT_TRUE(runUntil([chat] { return chat->isActiveWindow(); }));
    // The chat gives memoLocal the focus when it opens, so typing goes there without a click.
    EXPECT_EQ(QApplication::focusWidget(), chat->memoLocal);
    // Keys go where the focus is, as a person's typing does.
    QTest::keyClicks(QApplication::focusWidget(), "hi");
    EXPECT_EQ(text(chat->memoLocal), "hi");
}

TEST_F(MainFormChats, TypingSendsTheCommandsOfEachKey) {
    TfrmPrivChat* chat = chatWithEcho();
    ASSERT_NE(chat, nullptr);
    // Builds a case action that clicks one key, with optional modifiers.
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        return [k, m](TKeystrokeMemo* memo) { QTest::keyClick(memo, k, m); };
    };
    // The peer counts a line break as two characters. In "a\nb" with the caret at the end, Left
    // leaves the caret before b, which is 2 here but "m 3" there. Shift+Home then selects b: "s 3
    // 1" (start 3, length 1). Selecting all of "a\n\nb" gives "s 0 6": 1 + 2 + 2 + 1.
    const std::vector<TypingCase> cases = {
        {"printable", "", [](TKeystrokeMemo* m) { QTest::keyClicks(m, "a!"); }, {"k 97", "k 33"}, "a!"},
        {"Enter", "ab", key(Qt::Key_Return), {"k 13"}, "ab\n"},
        {"Backspace", "ab", key(Qt::Key_Backspace), {"k 8"}, "a"},
        {"Backspace over a line break", "a\n", key(Qt::Key_Backspace), {"k 8"}, "a"},
        {"Tab", "", key(Qt::Key_Tab), {"k 9"}, "\t"},
        {"Esc empties the box", "ab", key(Qt::Key_Escape), {"c 0"}, ""},
        {"an accented letter is neither sent nor typed",
         "a",
         [](TKeystrokeMemo* m) {
             // A press carrying é as text, sent as the system would deliver it; QTest has no key
             // for this letter.
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QString::fromUtf8("\u00e9"));
             QApplication::sendEvent(m, &press);
         },
         {},
         "a"},
        {"Ctrl+V types the clipboard out",
         "a",
         [](TKeystrokeMemo* m) {
             // The clipboard text is set anew in each case that pastes, so an earlier case cannot
             // leave other text there.
             QApplication::clipboard()->setText("hi");
             QTest::keyClick(m, Qt::Key_V, Qt::ControlModifier);
         },
         {"k 104", "k 105"},
         "ahi"},
        {"Shift+Insert pastes nothing unseen",
         "a",
         [](TKeystrokeMemo* m) {
             QApplication::clipboard()->setText("hi");
             QTest::keyClick(m, Qt::Key_Insert, Qt::ShiftModifier);
         },
         {},
         "a"},
        {"Ctrl+X and Ctrl+Z do nothing",
         "ab",
         [](TKeystrokeMemo* m) {
             // The whole text is selected, so a cut that did act would empty the box and fail the
             // "ab" check.
             m->selectAll();
             QTest::keyClick(m, Qt::Key_X, Qt::ControlModifier);
             QTest::keyClick(m, Qt::Key_Z, Qt::ControlModifier);
         },
         {},
         "ab"},
        {"a caret key tells the caret as the peer counts it", "a\nb", key(Qt::Key_Left), {"m 3"}, "a\nb"},
        {"a selection by keys", "a\nb", key(Qt::Key_Home, Qt::ShiftModifier), {"m 3", "s 3 1"}, "a\nb"},
        {"Delete",
         "ab",
         [](TKeystrokeMemo* m) {
             // The caret goes to the start; Delete at the end is a separate case that must send
             // nothing.
             m->moveCursor(QTextCursor::Start);
             QTest::keyClick(m, Qt::Key_Delete);
         },
         {"d 0"},
         "b"},
        {"Delete at the end deletes nothing and sends nothing", "ab", key(Qt::Key_Delete), {}, "ab"},
        {"Ctrl+Delete deletes the character after the caret",
         "ab",
         [](TKeystrokeMemo* m) {
             m->moveCursor(QTextCursor::Start);
             QTest::keyClick(m, Qt::Key_Delete, Qt::ControlModifier);
         },
         {"d 0"},
         "b"},
        {"Backspace at the start deletes nothing and sends nothing",
         "ab",
         [](TKeystrokeMemo* m) {
             m->moveCursor(QTextCursor::Start);
             // Shift is held to show that a modified Backspace at the start is still a no-op.
             QTest::keyClick(m, Qt::Key_Backspace, Qt::ShiftModifier);
         },
         {},
         "ab"},
        {"Backspace over a selection deletes it as the peer's Delete does",
         "abc",
         [](TKeystrokeMemo* m) {
             QTextCursor c = m->textCursor();
             // Selects "bc" (positions 1 to 3) with the anchor before the caret; Backspace removes
             // the selection and sends "d 0".
             c.setPosition(1);
             c.setPosition(3, QTextCursor::KeepAnchor);
             m->setTextCursor(c);
             QTest::keyClick(m, Qt::Key_Backspace);
         },
         {"d 0"},
         "a"},
        {"Page Down tells nothing", "ab", key(Qt::Key_PageDown), {}, "ab"},
        {"a click without a selection still sends its selection",
         "ab",
         [](TKeystrokeMemo* m) { QTest::mouseClick(m->viewport(), Qt::LeftButton, {}, QPoint(1, 1)); },
         {"m 0", "m 0", "s 0 0"},
         "ab"},
        {"a mouse selection over an empty line sends its length as the peer counts it",
         "a\n\nb",
         [](TKeystrokeMemo* m) {
             m->selectAll();
             // selectAll alone sends nothing; the mouse release is what reports the selection.
             QTest::mouseRelease(m->viewport(), Qt::LeftButton, {}, QPoint(1, 1));
         },
         {"m 0", "s 0 6"},
         "a\n\nb"},
    };
    // Each case starts from its own text with the caret at the end and a cleared log, so sent
    // holds only the act's commands.
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.what);
        chat->memoLocal->setPlainText(c.before);
        chat->memoLocal->moveCursor(QTextCursor::End);
        dwyco_script::clearLog();
        c.act(chat->memoLocal);
        EXPECT_THAT(sentCommands(), ElementsAreArray(c.sent));
        EXPECT_EQ(text(chat->memoLocal), c.after);
    }
}

TEST_F(MainFormChats, EchoPlaysTheTypingCaretAndSelectionIntoMemoRemote) {
    TfrmPrivChat* chat = chatWithEcho();
    ASSERT_NE(chat, nullptr);
    TKeystrokeMemo* local = chat->memoLocal;
    // Two equal lines: Up keeps the caret's distance in pixels from the line's start, so only
    // lines that start alike put it in the same column whatever font stands in for the chat's.
    QTest::keyClicks(local, "hello");
    QTest::keyClick(local, Qt::Key_Return);
    QTest::keyClicks(local, "hello");
    ASSERT_TRUE(echoed(chat));
    EXPECT_EQ(text(chat->memoRemote), "hello\nhello");
    // A selection across the line break, by keys.
    QTest::keyClick(local, Qt::Key_Left);
    QTest::keyClick(local, Qt::Key_Up, Qt::ShiftModifier);
    // From "hello\nhello", Left puts the caret at 10, before the last o. Shift+Up keeps the
    // column, so the selection runs from 4 to 10.
    ASSERT_EQ(local->textCursor().selectedText(), QString("o") + QChar::ParagraphSeparator + "hell");
    ASSERT_TRUE(echoed(chat));
    // Typed over the selection, and Delete after the caret.
    QTest::keyClicks(local, "X");
    QTest::keyClick(local, Qt::Key_Home);
    QTest::keyClick(local, Qt::Key_Delete);
    ASSERT_TRUE(echoed(chat));
    EXPECT_EQ(text(chat->memoRemote), "ellXo");
    // The bell rings at this end as Echo sends it back.
    vcl::RecordingSoundPlayer sounds;
    chat->btnBell->click();
    EXPECT_TRUE(runUntil([&] { return !sounds.played.empty(); }));
    EXPECT_THAT(sounds.played, ElementsAre(Settings->GetSoundFile("PrivateChatBell")));
}

// What Echo sends back in one step of the engine (a line far past the pane bound, Enter and a
// flood of keys) reaches memoRemote as one edit, which shows the text's end: the long line's
// start, and the newest keys of the line typed in.
TEST_F(MainFormChats, EchosLongLineAndFloodOfKeysReachMemoRemoteAsOneEdit) {
    TfrmPrivChat* chat = chatWithEcho();
    ASSERT_NE(chat, nullptr);
    int edits = 0;
    // Counts content changes of memoRemote's document; the result must be one, however many
    // commands arrive.
    QObject::connect(chat->memoRemote->document(), &QTextDocument::contentsChange, [&] { ++edits; });
    TfrmKAV2Main& f = form();
    const std::string line(size_t(1) << 20, 'w');
    const int keys = 5000;
    // Feeds the commands straight into the main form by the chat's UIId, all within a single step
    // with no event loop turning in between.
    f.CommandFromKeyboard(chat->UIId, 'p', 0, 0, line.data(), static_cast<int>(line.size()));
    f.CommandFromKeyboard(chat->UIId, 'k', TfrmPrivChat::chReturn, 0, nullptr, 0);
    for (int i = 0; i < keys; ++i)
        f.CommandFromKeyboard(chat->UIId, 'k', 'z', 0, nullptr, 0);
    // Expected: the first MaxLineShown w's, a CutLine for the other (1 << 20) - MaxLineShown, then
    // the line break, a CutHeadLine for 4096 of the 5000 z's, and the 904 newest z's.
    const QString shown = QString(ChatBounds::MaxLineShown, u'w') + "\n" +
                          ChatBounds::CutLine((1 << 20) - ChatBounds::MaxLineShown) + "\n" +
                          ChatBounds::CutHeadLine(4096) + "\n" + QString(keys - 4096, u'z');
    EXPECT_TRUE(runUntil([&] { return chat->memoRemote->toPlainText() == shown; }));
    EXPECT_EQ(edits, 1);
}

// A key held down: its first press, Repeats repeated presses (each after a repeated release
// where the system sends those), and its release.
std::function<void(TKeystrokeMemo*)> held(Qt::Key Key, int Repeats, bool RepeatedReleases) {
    return [=](TKeystrokeMemo* m) {
        QTest::keyPress(m, Key);
        for (int i = 0; i < Repeats; ++i) {
            if (RepeatedReleases) {
                // The final true marks the event as auto-repeated, as a held key's events are.
                QKeyEvent up(QEvent::KeyRelease, Key, Qt::NoModifier, QString(), true);
                QApplication::sendEvent(m, &up);
            }
            QKeyEvent down(QEvent::KeyPress, Key, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(m, &down);
        }
        QTest::keyRelease(m, Key);
    };
}

TEST_F(MainFormChats, EveryDeletionReachesThePeerOnceWhateverTheModifiersAndRepeats) {
    TfrmPrivChat* chat = chatWithEcho();
    ASSERT_NE(chat, nullptr);
    struct Case {
        const char* what;
        int caret; // where the caret is put, by keys, in "hello"
        std::function<void(TKeystrokeMemo*)> act;
        const char* after;
    };
    const auto click = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        return [k, m](TKeystrokeMemo* memo) { QTest::keyClick(memo, k, m); };
    };
    // "hello" with the caret at 0: a held Delete gives one press and two repeats, so three
    // deletions leave "lo". With the caret at 4, three repeats find nothing after the o, which
    // leaves "hell".
    const std::vector<Case> cases = {
        {"Ctrl+Delete", 0, click(Qt::Key_Delete, Qt::ControlModifier), "ello"},
        {"Shift+Delete", 0, click(Qt::Key_Delete, Qt::ShiftModifier), "ello"},
        {"a held Delete", 0, held(Qt::Key_Delete, 2, false), "lo"},
        {"a held Delete repeating its release", 0, held(Qt::Key_Delete, 2, true), "lo"},
        {"a held Delete past the end", 4, held(Qt::Key_Delete, 3, false), "hell"},
        {"Ctrl+Backspace", 5, click(Qt::Key_Backspace, Qt::ControlModifier), "hello\x7f"},
        {"Shift+Backspace", 5, click(Qt::Key_Backspace, Qt::ShiftModifier), "hell"},
        {"a held Backspace past the start", 1, held(Qt::Key_Backspace, 3, false), "ello"},
        {"Backspace over a selection by keys", 0,
         [](TKeystrokeMemo* m) {
             QTest::keyClick(m, Qt::Key_Right, Qt::ShiftModifier);
             QTest::keyClick(m, Qt::Key_Right, Qt::ShiftModifier);
             QTest::keyClick(m, Qt::Key_Backspace);
         },
         "llo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Esc empties both boxes, so every case starts from the same "hello" on each side.
        QTest::keyClick(chat->memoLocal, Qt::Key_Escape);
        QTest::keyClicks(chat->memoLocal, "hello");
        QTest::keyClick(chat->memoLocal, Qt::Key_Home);
        for (int i = 0; i < c.caret; ++i)
            QTest::keyClick(chat->memoLocal, Qt::Key_Right);
        c.act(chat->memoLocal);
        EXPECT_EQ(text(chat->memoLocal), c.after);
        // A deletion that reached the peer twice, or not at all, would leave memoRemote different
        // from memoLocal.
        EXPECT_TRUE(echoed(chat)) << text(chat->memoRemote);
    }
}

TEST_F(MainFormChats, APasteTypesOutCharacterByCharacter) {
    TfrmPrivChat* chat = chatWithEcho();
    ASSERT_NE(chat, nullptr);
    QApplication::clipboard()->setText(QString::fromLatin1("a\r\nb"));
    QTest::keyClick(chat->memoLocal, Qt::Key_V, Qt::ControlModifier);
    // CR types as Enter (k 13) and the LF after it as a space (k 32), so the box reads a, a line
    // break, then " b".
    EXPECT_THAT(sentCommands(), ElementsAre("k 97", "k 13", "k 32", "k 98"));
    EXPECT_EQ(text(chat->memoLocal), "a\n b");
    EXPECT_TRUE(echoed(chat));

    // An Esc inside the text empties both boxes there; the rest follows. This system's
    // clipboard ends lines with LF alone, which types as Enter.
    dwyco_script::clearLog();
    chat->memoLocal->setPlainText("old");
    chat->PasteText(QString::fromLatin1("ab\x1b"
                                        "c\nd\xe9"));
    // Esc empties "old" and what came before it. é sends nothing and types nothing, like the typed
    // accented letter above.
    EXPECT_THAT(sentCommands(), ElementsAre("k 97", "k 98", "c 0", "k 99", "k 13", "k 100"));
    EXPECT_EQ(text(chat->memoLocal), "c\nd");
    EXPECT_TRUE(echoed(chat));
    // The Pasting flag is cleared once the paste has finished.
    EXPECT_FALSE(chat->Pasting);
}

// A long paste types in slices, but sends what typing its characters one by one sends and
// leaves the same text, wherever a Backspace or an Esc falls among the slices.
TEST_F(MainFormChats, ALongPasteSendsWhatTypingItSends) {
    TfrmPrivChat* chat = chatWithEcho();
    ASSERT_NE(chat, nullptr);
    // Mixes Esc, Backspaces and CRs all through about 1500 characters, so they fall at many points
    // among the paste's slices.
    QString keys = "x\x1b";
    while (keys.size() < 1500)
        keys += keys.size() % 7 == 0 ? QString("no\b\b") : QString("how are you\r");
    struct Typed {
        std::vector<std::string> sent;
        std::string local;
    };
    // Empties the boxes, waits for the echo and clears the log before typing, so both runs start
    // alike and record only their own commands.
    const auto typeOut = [&](const std::function<void()>& type) {
        QTest::keyClick(chat->memoLocal, Qt::Key_Escape);
        EXPECT_TRUE(echoed(chat));
        dwyco_script::clearLog();
        type();
        EXPECT_TRUE(echoed(chat));
        return Typed{sentCommands(), text(chat->memoLocal)};
    };
    const Typed pasted = typeOut([&] { chat->PasteText(keys); });
    const Typed typed = typeOut([&] {
        for (const QChar ch : keys)
            chat->TypeCharacter(ch.unicode());
    });
    // Keeps the comparison from passing on a paste that sent little or nothing.
    EXPECT_GT(pasted.sent.size(), 1000u);
    EXPECT_EQ(pasted.sent, typed.sent);
    EXPECT_EQ(pasted.local, typed.local);
}

TEST_F(MainFormChats, AChatEndedOrFreedDuringAPasteStopsThePaste) {
    QPointer<TfrmPrivChat> chat = chatWithEcho();
    ASSERT_TRUE(chat);
    TfrmKAV2Main& f = form();
    // The engine reports the channel's end while the paste runs.
    f.ConMan->CallMan->DestroyChannel(EchoChannel);
    QTimer::singleShot(0, &f, [&f] {
        bool done = false;
        f.ConMan->Service(done);
    });
    chat->PasteText(QString(500, QChar('x')));
    // Fewer than the 500 characters were sent, so the paste stopped once the channel ended.
    EXPECT_LT(sentCommands().size(), 500u);
    // The test body runs outside any event loop, where Qt keeps back deletions posted inside it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(runUntil([&] { return chat.isNull(); }));
    EXPECT_THAT(f.FPrivateChats, IsEmpty());

    // A window deleted outright in the middle of a paste.
    QPointer<TfrmPrivChat> other = KAVIOWinMan::ShowPrivateChat(77, 78, "Other");
    // The window is deleted while its own PasteText is running; that call must return without
    // using the freed window.
    QTimer::singleShot(0, &f, [&] { delete other.data(); });
    other->PasteText(QString(500, QChar('y')));
    EXPECT_TRUE(other.isNull());
}

TEST_F(MainFormChats, HangupEndsTheCallAndTheWindowGoesWhenTheEngineReportsIt) {
    QPointer<TfrmPrivChat> chat = chatWithEcho();
    ASSERT_TRUE(chat);
    TfrmKAV2Main& f = form();
    vcl::RecordingSoundPlayer sounds;
    chat->btnHangup->click();
    EXPECT_EQ(countOf("dwyco_destroy_by_ui_id"), 1u);
    // No processEvents here: outside any loop it could serve the engine's report, and a window
    // released there is deleted only once a loop at that level returns, which none does here.
    EXPECT_TRUE(chat) << "the window waits for the engine's report";
    EXPECT_TRUE(runUntil([&] { return chat.isNull(); }));
    EXPECT_THAT(f.FPrivateChats, IsEmpty());
    const std::string ended = Settings->GetSoundFile("CallEnded");
    EXPECT_THAT(sounds.played, ElementsAre(ended, ended, ended));
    EXPECT_TRUE(f.DirectoryShown) << "the directory comes back after a private call";
}

TEST_F(MainFormChats, EndAllPrivateChatsEndsEveryCallAndTheWindowsFollow) {
    QPointer<TfrmPrivChat> chat = chatWithEcho();
    ASSERT_TRUE(chat);
    // Its first number is the ui_id that the end request carries; the engine has no channel for
    // it.
    QPointer<TfrmPrivChat> stale = KAVIOWinMan::ShowPrivateChat(90, 91, "Stale");
    KAVIOWinMan::EndAllPrivateChats();
    const auto ends = dwyco_script::calls("dwyco_destroy_by_ui_id");
    ASSERT_EQ(ends.size(), 2u);
    // Ends are requested in order: Echo's chat first, then the one shown later.
    EXPECT_EQ(ends[0].arg("ui_id"), std::to_string(chat->UIId));
    EXPECT_EQ(ends[1].arg("ui_id"), "90");
    EXPECT_TRUE(runUntil([&] { return chat.isNull(); }));
    EXPECT_TRUE(stale) << "no report comes for a channel the engine does not know";
}

TEST_F(MainFormChats, CallAcceptanceNamesThePeerOfAPrivateChatOnly) {
    TfrmKAV2Main& f = started();
    TfrmPrivChat* chat = KAVIOWinMan::ShowPrivateChat(3, 4, "Ann");
    struct Case {
        const char* what;
        bool inRoom;
        int channel;
        bool isPrivate;
    };
    // Outside a room any call is private. In a room, only a channel that has a private chat window
    // (4, Ann's) counts as private.
    for (const Case& c :
         {Case{"a call outside a room", false, 9, true}, Case{"a room user's channel", true, 9, false},
          Case{"a private chat while in a room", true, 4, true}}) {
        SCOPED_TRACE(c.what);
        f.ConMan->ConferenceMode = c.inRoom;
        bool isPrivate = false;
        f.CallAcceptanceHandler(c.channel, "Ann", EchoUid, isPrivate);
        EXPECT_EQ(isPrivate, c.isPrivate);
    }
    // Accepting on Ann's channel also stored the given uid as that chat's peer.
    EXPECT_EQ(chat->PeerUid, EchoUid);
    // Puts ConferenceMode back to its out-of-room value.
    f.ConMan->ConferenceMode = false;
}

TEST_F(MainFormChats, AClosedChatWhoseChannelIsGoneGoesAtOnce) {
    started();
    // No engine channel exists for this window, so no report will ever come to remove it.
    QPointer<TfrmPrivChat> chat = KAVIOWinMan::ShowPrivateChat(5, 6, "Gone");
    chat->close();
    // The close still asks the engine to destroy the channel, but the window goes without waiting
    // for a report.
    EXPECT_EQ(countOf("dwyco_destroy_channel"), 1u);
    EXPECT_TRUE(runUntil([&] { return chat.isNull(); }));
    EXPECT_THAT(form().FPrivateChats, IsEmpty());
}

TEST_F(MainFormChats, FontButtonsStopAt7GoingDown) {
    TfrmPrivChat* chat = chatWithEcho();
    ASSERT_NE(chat, nullptr);
    // The font buttons step by 2: 9 goes down to 7 and stops there, while 10 goes up to 12 and
    // then 14.
    Settings->LocalFont.Size = 9;
    Settings->RemoteFont.Size = 10;
    chat->btnLocalFontDec->click();
    EXPECT_EQ(Settings->LocalFont.Size, 7);
    chat->btnLocalFontDec->click();
    EXPECT_EQ(Settings->LocalFont.Size, 7);
    EXPECT_EQ(chat->memoLocal->font().pointSize(), 7);
    chat->btnRemoteFontInc->click();
    chat->btnRemoteFontInc->click();
    EXPECT_EQ(Settings->RemoteFont.Size, 14);
    EXPECT_EQ(chat->memoRemote->font().pointSize(), 14);
    // The remote buttons leave the local box's font alone.
    EXPECT_EQ(chat->memoLocal->font().pointSize(), 7);
}

} // namespace
