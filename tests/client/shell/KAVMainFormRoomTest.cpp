// The room chat fed by the main window, with Echo in a conference on the stand-in engine.
#include "MainFormFixture.h"

#include "ChatBounds.h"
#include "ComposeMessageForm.h"
#include "FormPlacement.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "KWIni.h"
#include "ListView.h"
#include "ProfileGetForm.h"
#include "PublicChatForm.h"
#include "kavioCallMan.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTest>

#include <gmock/gmock.h>

using namespace mainform_test;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// gtest takes ownership of the environment and sets it up before any test in this binary runs.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

const std::string EchoUid = "6b6176696f6563686f31";
// The room that RoomEnter joins, in the same hex form as the uids.
const std::string LobbyId = "6b6176696f726f6f6d31";
// The address handed to JoinConference, so that Echo joins over a channel.
const std::string EchoHost = "127.0.0.1:6780";
// The exact system lines for Echo coming and going: "<<SYS>>", a colon and three spaces. User
// lines below carry only two spaces after the colon.
const std::string EchoJoined = "<<SYS>>:   Echo connected to you";
const std::string EchoLeft = "<<SYS>>:   Echo disconnected from you";

// The fixture brings a client into the Lobby with Echo as its one chat user, and reads back what
// the chat window shows.
class MainFormRoom : public MainFormFixture {
protected:
    // A started client in the Lobby, with Echo's channel into it accepted.
    TfrmKAV2Main& inRoomWithEcho() {
        TfrmKAV2Main& f = started();
        // The login result is awaited before the room is entered.
        EXPECT_TRUE(runUntil([] { return callbackSeen("login_result"); }));
        f.ConMan->RoomEnter(LobbyId, "");
        // ConferenceMode turning true marks that the room was entered.
        EXPECT_TRUE(runUntil([&] { return f.ConMan->ConferenceMode; }));
        f.ConMan->CallMan->JoinConference(EchoHost, EchoUid, false, false);
        // The chat window is created as the conference starts. The wait ends once it exists and
        // lists exactly one user.
        EXPECT_TRUE(
            runUntil([&] { return f.FPublicChat && f.FPublicChat->lvUsers->topLevelItemCount() == 1; }));
        // Queued callbacks, such as Echo's connect line, are delivered before the caller reads the
        // memo.
        settle();
        return f;
    }
    // Lets the engine deliver what is queued.
    static void settle() {
        runUntil([] { return dwyco_script::pendingCallbacks() == 0; });
    }

    static std::vector<std::string> lines(const TfrmPublicChat& chat) {
        // The memo is split on '\n'. An empty memo still yields one empty string, since
        // QString::split keeps empty parts.
        std::vector<std::string> out;
        for (const QString& line : chat.memoIn->toPlainText().split('\n'))
            out.push_back(line.toStdString());
        return out;
    }
    // The lines shown after the first `from`.
    static std::vector<std::string> linesAfter(const TfrmPublicChat& chat, size_t from) {
        const std::vector<std::string> all = lines(chat);
        // With 5 lines and from = 3, this returns the last two. If from is 5 or more, it returns
        // nothing.
        return from < all.size() ? std::vector<std::string>(all.begin() + std::ptrdiff_t(from), all.end())
                                 : std::vector<std::string>{};
    }
    // Types a line into txtSend and presses Enter.
    static void say(TfrmPublicChat& chat, const QString& text) {
        chat.txtSend->setText(text);
        // Pressing Return in txtSend sends the line; settle then lets Echo's reply come back.
        QTest::keyClick(chat.txtSend, Qt::Key_Return);
        settle();
    }
    // The chat's engine calls so far, in order; the engine loop's own calls left out.
    static std::vector<std::string> chatCalls() {
        // Only names containing "chat", plus dwyco_line_from_keyboard, are kept. The order of the
        // send sequence can then be matched exactly.
        std::vector<std::string> names;
        for (const std::string& name : callNames())
            if (name.find("chat") != std::string::npos || name == "dwyco_line_from_keyboard")
                names.push_back(name);
        return names;
    }
    // Falls back to "me" when no nickname is set, so the expected lines follow whatever the
    // settings hold.
    static std::string ownName() { return Settings->NickName.empty() ? "me" : Settings->NickName; }
};

TEST_F(MainFormRoom, EchoJoiningShowsTheWindowTheGreetingItsRowAndTheConnectLine) {
    TfrmKAV2Main& f = inRoomWithEcho();
    TfrmPublicChat& chat = *f.FPublicChat;
    EXPECT_TRUE(chat.isVisible());
    EXPECT_EQ(chat.windowTitle(), "Chat");
    EXPECT_THAT(lines(chat), Contains("<<SYS>>:   You have entered public chat mode."));
    EXPECT_THAT(lines(chat), Contains(EchoJoined));
    // The chat's user model holds Echo with its uid. FindUserByChannel maps that entry's channel
    // id back to the name.
    ASSERT_EQ(chat.Users().size(), 1u);
    EXPECT_EQ(chat.Users()[0].Name, "Echo");
    EXPECT_EQ(chat.Users()[0].UserID, EchoUid);
    std::string name;
    EXPECT_TRUE(chat.FindUserByChannel(chat.Users()[0].ChanId, name));
    EXPECT_EQ(name, "Echo");
}

TEST_F(MainFormRoom, WithTheBoxesTickedTheSystemLinesGoButUsersLinesWithTheSameWordsStay) {
    // Both flags are set before start-up, so the chat window reads them when it is created and its
    // checkbox shows ticked.
    Settings->NoConMsg = true;
    Settings->NoDisMsg = true;
    TfrmKAV2Main& f = inRoomWithEcho();
    TfrmPublicChat& chat = *f.FPublicChat;
    EXPECT_TRUE(chat.chkNoConMessages->isChecked());
    EXPECT_THAT(lines(chat), Not(Contains(EchoJoined)));
    EXPECT_THAT(lines(chat), Contains("<<SYS>>:   You have entered public chat mode."));

    const size_t before = lines(chat).size();
    // The leading space makes the user's line read ":   Echo connected to you", exactly as the
    // system line does after its prefix. Both that line and Echo's copy must stay: only the system
    // line is dropped.
    say(chat, " Echo connected to you");
    EXPECT_THAT(linesAfter(chat, before),
                ElementsAre(ownName() + ":   Echo connected to you", "Echo:   Echo connected to you"));

    // Echo leaves: its row goes, and its disconnect line is dropped.
    f.ConMan->CallMan->HangupAllCalls();
    EXPECT_TRUE(runUntil([&] { return chat.Users().empty(); }));
    settle();
    EXPECT_THAT(lines(chat), Not(Contains(EchoLeft)));
}

// Echo repeats each line it hears, so an "Echo:" line after one's own shows that the line reached
// it.
TEST_F(MainFormRoom, LinesReachEchoOnlyWhileItMayHearThem) {
    TfrmKAV2Main& f = inRoomWithEcho();
    TfrmPublicChat& chat = *f.FPublicChat;
    const std::string me = ownName();

    dwyco_script::clearLog();
    size_t before = lines(chat).size();
    say(chat, "hello");
    // One's own line and Echo's repeat are shown with two spaces after the name, and the send box
    // is cleared.
    EXPECT_THAT(linesAfter(chat, before), ElementsAre(me + ":  hello", "Echo:  hello"));
    EXPECT_EQ(chat.txtSend->text(), "");
    // Every send first resets the recipients, then sets selective chat ("on" is 0 outside private
    // mode), then passes the line.
    EXPECT_THAT(chatCalls(), ElementsAre("dwyco_reset_selective_chat_recipients",
                                         "dwyco_selective_chat_enable", "dwyco_line_from_keyboard"));
    EXPECT_EQ(dwyco_script::calls("dwyco_selective_chat_enable")[0].arg("on"), "0");

    // Private mode with Echo unmarked: the line reaches only oneself.
    chat.chkPrivate->setChecked(true);
    dwyco_script::clearLog();
    before = lines(chat).size();
    say(chat, "psst");
    EXPECT_THAT(linesAfter(chat, before), ElementsAre(me + ":  psst"));
    EXPECT_EQ(dwyco_script::calls("dwyco_selective_chat_enable")[0].arg("on"), "1");
    EXPECT_THAT(dwyco_script::calls("dwyco_selective_chat_recipient_enable"), IsEmpty());

    // Marked, Echo hears it again; the recipients are set afresh for every line.
    const QRect row = chat.lvUsers->visualItemRect(chat.lvUsers->topLevelItem(0));
    // Clicking Echo's row marks it as a recipient, shown by the row's image index turning
    // uiRecipient.
    QTest::mouseClick(chat.lvUsers->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_EQ(vcl::ListView::ImageIndex(chat.lvUsers->topLevelItem(0)), TfrmPublicChat::uiRecipient);
    dwyco_script::clearLog();
    before = lines(chat).size();
    say(chat, "again");
    EXPECT_THAT(linesAfter(chat, before), ElementsAre(me + ":  again", "Echo:  again"));
    EXPECT_THAT(chatCalls(),
                ElementsAre("dwyco_reset_selective_chat_recipients", "dwyco_selective_chat_enable",
                            "dwyco_selective_chat_recipient_enable", "dwyco_line_from_keyboard"));
    EXPECT_EQ(dwyco_script::calls("dwyco_selective_chat_recipient_enable")[0].arg("uid"), EchoUid);

    // Enter in an empty box sends an empty line.
    dwyco_script::clearLog();
    // Enter in an empty box still reaches the engine, as a line of length 0.
    say(chat, "");
    ASSERT_EQ(countOf("dwyco_line_from_keyboard"), 1u);
    EXPECT_EQ(dwyco_script::calls("dwyco_line_from_keyboard")[0].arg("len"), "0");
}

// The longest line the box takes is shown whole once it comes back with the own name in front;
// a paste past it is refused, not cut, and the window says so.
TEST_F(MainFormRoom, TheLongestLineTheBoxTakesIsShownWholeWithTheNameAndALongerPasteIsRefused) {
    TfrmKAV2Main& f = inRoomWithEcho();
    TfrmPublicChat& chat = *f.FPublicChat;
    const std::string me = ownName();
    chat.txtSend->setFocus();
    settle();
    // LineBound is the longest text the box accepts. The check says that this text, plus the name
    // and the three characters of ":  ", still fits within MaxLineShown.
    const qsizetype bound = chat.LineBound();
    EXPECT_LE(bound + qsizetype(me.size()) + 3, ChatBounds::MaxLineShown);

    chat.txtSend->clear();
    // One character over the bound is refused whole, leaving the box empty. The label then shows
    // the bound as the current locale formats numbers.
    chat.txtSend->insert(QString(bound + 1, u'b'));
    EXPECT_EQ(chat.txtSend->text(), "");
    EXPECT_FALSE(chat.lblLineBound->isHidden());
    EXPECT_THAT(chat.lblLineBound->text().toStdString(), HasSubstr(QLocale().toString(bound).toStdString()));

    // Exactly the bound is accepted in full.
    chat.txtSend->insert(QString(bound, u'a'));
    ASSERT_EQ(chat.txtSend->text().size(), bound);
    const size_t before = lines(chat).size();
    QTest::keyClick(chat.txtSend, Qt::Key_Return);
    settle();
    // Sending a line hides the warning label again.
    EXPECT_TRUE(chat.lblLineBound->isHidden());
    const std::vector<std::string> shown = linesAfter(chat, before);
    ASSERT_FALSE(shown.empty());
    // The first new memo line is one's own line, uncut.
    EXPECT_EQ(shown[0], me + ":  " + std::string(size_t(bound), 'a'));
}

// With no row selected, quick message, profile and hang-up change nothing. With Echo's row
// selected, each acts on Echo.
TEST_F(MainFormRoom, TheUserMenuActsOnTheSelectedRowOnly) {
    TfrmKAV2Main& f = inRoomWithEcho();
    TfrmPublicChat& chat = *f.FPublicChat;
    const int chan = chat.Users()[0].ChanId;

    dwyco_script::clearLog();
    chat.SendQuickMessageClick();
    chat.ViewProfileClick();
    chat.HangUpClick();
    settle();
    EXPECT_EQ(countOf("dwyco_destroy_channel"), 0u);
    EXPECT_EQ(countOf("dwyco_make_zap_composition"), 0u);
    EXPECT_TRUE(f.FComposers.empty());
    EXPECT_THAT(KAVIOWinMan::ProfileViewers(), IsEmpty());
    EXPECT_EQ(chat.Users().size(), 1u);

    // An unknown channel's end changes nothing either.
    f.PublicChatChannelDestroyed(chan + 100);
    EXPECT_EQ(chat.Users().size(), 1u);

    chat.lvUsers->topLevelItem(0)->setSelected(true);
    chat.SendQuickMessageClick();
    ASSERT_EQ(f.FComposers.size(), 1u);
    EXPECT_EQ(f.FComposers[0]->lblTo->text(), "To:  Echo");
    // The composer is closed before the next action, so only the profile viewer is checked next.
    f.FComposers[0]->close();
    chat.ViewProfileClick();
    EXPECT_THAT(KAVIOWinMan::ProfileViewers(), ElementsAre(::testing::Field(&TfrmProfileGet::FUid, EchoUid)));

    // Hang-up destroys the selected user's channel by its id. The row then goes, and the
    // disconnect line ends the memo once the queue is drained.
    chat.HangUpClick();
    ASSERT_EQ(countOf("dwyco_destroy_channel"), 1u);
    EXPECT_EQ(dwyco_script::calls("dwyco_destroy_channel")[0].arg("chan_id"), std::to_string(chan));
    EXPECT_TRUE(runUntil([&] { return chat.Users().empty(); }));
    EXPECT_EQ(chat.lvUsers->topLevelItemCount(), 0);
    settle();
    EXPECT_EQ(lines(chat).back(), EchoLeft);
}

// The window is kept across toggles and across its own close. A line in panic mode fills it
// without showing it. Closing the main window copies the checkboxes into the settings, writes them
// to the ini file and saves the chat window's placement.
TEST_F(MainFormRoom, TheWindowIsKeptShownToggledAndHiddenAndTheCloseKeepsItsBoxes) {
    TfrmKAV2Main& f = started();
    f.TogglePublicChat();
    ASSERT_TRUE(f.FPublicChat);
    QPointer<TfrmPublicChat> chat = f.FPublicChat;
    EXPECT_TRUE(chat->isVisible());
    f.TogglePublicChat();
    EXPECT_FALSE(chat->isVisible());
    f.ShowPublicChat();
    EXPECT_TRUE(chat->isVisible());
    // The close event is ignored, so close() returns false and the window is only hidden;
    // FPublicChat still points to the same window.
    EXPECT_FALSE(chat->close()) << "a close only hides";
    EXPECT_FALSE(chat->isVisible());
    EXPECT_EQ(f.FPublicChat, chat);

    // In panic mode a line does not bring the window up, but it is kept.
    f.PanicMode = TfrmKAV2Main::PanicMinimize;
    f.PublicChatLineHandler("Echo", "quiet");
    EXPECT_FALSE(chat->isVisible());
    // No room was entered here, so the memo holds exactly this one line.
    EXPECT_TRUE(runUntil([&chat] { return chat->memoIn->toPlainText() == "Echo:  quiet"; }));
    // Panic mode is cleared before the close below.
    f.PanicMode = 0;

    chat->chkNoConMessages->setChecked(true);
    chat->chkNoDisMessages->setChecked(false);
    // The setting is set against the unticked box. Reading false afterwards proves that the close
    // copied the checkbox into the settings.
    Settings->NoDisMsg = true;
    // The chat window is deleted later in the loop, so its pointer is awaited below rather than
    // checked at once.
    f.close();
    // The window goes at the next turn of the loop.
    EXPECT_TRUE(runUntil([&chat] { return chat.isNull(); }));
    EXPECT_TRUE(Settings->NoConMsg);
    EXPECT_FALSE(Settings->NoDisMsg);
    // The ticked box is written under the PublicChat section as "1".
    EXPECT_EQ(KWIni::ReadString(Settings->IniFile, "PublicChat", "NoConMsg", ""), "1");
    EXPECT_TRUE(FormPlacement::ReadSavedRect("frmPublicChat").has_value());
}

} // namespace
