// The directory window fed by the main window from the stand-in engine's default world: the
// server tree, entering a server, rooms and a call from the list.
#include "MainFormFixture.h"

#include "CreateRoomForm.h"
#include "DirectoryForm.h"
#include "DirectoryImages.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "KavioVideoMan.h"
#include "ListView.h"
#include "PasswordPrompt.h"
#include "PublicChatForm.h"
#include "RoomPasswordForm.h"
#include "WhenModal.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gmock/gmock.h>

using namespace mainform_test;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::IsSupersetOf;
using ::testing::SizeIs;

namespace {

// Registers the Qt environment with Google Test, which takes ownership of it.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// A fixture whose helpers drive the directory window through its own widgets and wait on the event
// loop, so each test states only the steps that matter to it.
class MainFormDirectory : public MainFormFixture {
protected:
    // A started client whose directory shows the server tree.
    TfrmDirectory& directory() {
        // The directory is ready only when the tree has top-level nodes and the engine has
        // reported its login result; both are waited for.
        TfrmKAV2Main& f = started();
        EXPECT_TRUE(runUntil([&] { return f.FDirectory && tree().topLevelItemCount() > 0; }));
        EXPECT_TRUE(runUntil([] { return callbackSeen("login_result"); }));
        // Draining the engine's pending callbacks keeps their late effects from changing the
        // window under a later assertion.
        settle();
        return *f.FDirectory;
    }
    // The directory inside KAVIO Adult, its users listed.
    TfrmDirectory& inKavioAdult() {
        TfrmDirectory& d = directory();
        // Double-clicking the server row enters it, and "Online!" on panel 1 marks the entry as
        // done.
        doubleClick(rowNamed("KAVIO Adult"));
        EXPECT_TRUE(runUntil([&] { return status("sbPanel1") == "Online!"; }));
        settle();
        return d;
    }
    static void settle() {
        // The result of runUntil is not checked here; if callbacks never drain, the caller only
        // sees its own later expectations fail.
        runUntil([] { return dwyco_script::pendingCallbacks() == 0; });
    }

    // FDirectory is dereferenced without a check, so d() and the widget helpers are valid only
    // after directory() has made the window.
    TfrmDirectory& d() { return *form().FDirectory; }
    // findChild returns null when no child has that object name, and the helpers dereference the
    // result directly.
    QTreeWidget& tree() { return *d().findChild<QTreeWidget*>("tvRooms"); }
    vcl::ListView& users() { return *d().findChild<vcl::ListView*>("lvUsers"); }
    std::string status(const char* panel) { return d().findChild<QLabel*>(panel)->text().toStdString(); }

    // "Category/Server/Room" paths of the tree, in its order.
    std::vector<std::string> nodes() {
        std::vector<std::string> out;
        // The lambda calls itself, which is why it is held in a std::function; a child's path is
        // its parent's path plus "/" plus its own text, e.g. "Adult Chat" then "Adult Chat/KAVIO
        // Adult".
        std::function<void(QTreeWidgetItem*, const std::string&)> walk = [&](QTreeWidgetItem* n,
                                                                             const std::string& above) {
            const std::string path = above + n->text(0).toStdString();
            out.push_back(path);
            for (int i = 0; i < n->childCount(); ++i)
                walk(n->child(i), path + "/");
        };
        for (int i = 0; i < tree().topLevelItemCount(); ++i)
            walk(tree().topLevelItem(i), "");
        return out;
    }
    std::vector<std::string> captions() {
        std::vector<std::string> out;
        for (int i = 0; i < users().topLevelItemCount(); ++i)
            out.push_back(users().topLevelItem(i)->text(0).toStdString());
        return out;
    }
    // A missing row is recorded as a failure and returns null, and doubleClick ignores null, so
    // the test goes on to its own expectations.
    QTreeWidgetItem* rowNamed(const std::string& caption) {
        for (int i = 0; i < users().topLevelItemCount(); ++i)
            if (users().topLevelItem(i)->text(0).toStdString() == caption)
                return users().topLevelItem(i);
        ADD_FAILURE() << "no row " << caption;
        return nullptr;
    }
    QTreeWidgetItem* nodeNamed(const std::string& text) {
        const auto found =
            tree().findItems(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    void doubleClick(QTreeWidgetItem* row) {
        if (!row)
            return;
        // The row is made current before the signal is emitted, as a real double-click would leave
        // it, and the signal is emitted directly instead of synthesizing mouse events.
        users().setCurrentItem(row);
        emit users().itemDoubleClicked(row, 0);
    }

    // Inside KAVIO Adult's Lobby, its two members listed.
    TfrmDirectory& inLobby() {
        TfrmDirectory& dir = inKavioAdult();
        doubleClick(rowNamed("Lobby"));
        // Entering is done when the list shows the room's two members and the connection manager
        // is in conference mode.
        EXPECT_TRUE(runUntil([&] { return captions().size() == 2 && form().ConMan->ConferenceMode; }));
        settle();
        return dir;
    }
    // Joined in the Lobby: both members connected, their video windows open.
    TfrmPublicChat& joinedInLobby() {
        inLobby().JoinConference();
        TfrmPublicChat* chat = form().FPublicChat;
        // JoinConference calls the members; the wait ends when the chat window lists both as
        // connected users.
        EXPECT_TRUE(runUntil([&] { return chat && chat->Users().size() == 2; }));
        settle();
        return *chat;
    }
    bool videoWindowOpen(int chanId) {
        // False when the video manager is not a TKAV2VideoMan or has no window for that channel.
        auto* videos = dynamic_cast<TKAV2VideoMan*>(form().ConMan->VideoMan.get());
        return videos && videos->FindVideoWindow(TKAV2VideoMan::fmChannel, chanId);
    }
    static std::vector<std::string> chatLines(const TfrmPublicChat& chat) {
        std::vector<std::string> out;
        // Splitting on newline gives one entry per chat line, so the last entry is the newest
        // line.
        for (const QString& line : chat.memoIn->toPlainText().split('\n'))
            out.push_back(line.toStdString());
        return out;
    }
    // Types a line into the room chat and presses Enter.
    static void say(TfrmPublicChat& chat, const QString& text) {
        // Return in the input sends the line, and settle lets any answer to it arrive before the
        // caller checks the chat.
        chat.txtSend->setText(text);
        QTest::keyClick(chat.txtSend, Qt::Key_Return);
        settle();
    }
    // Own chat lines are prefixed with the nickname, or "me" when none is set, so the expected
    // lines are built the same way.
    std::string me() const { return Settings->NickName.empty() ? "me" : Settings->NickName; }
    static std::vector<std::string> roomsEntered() {
        // The room_id arguments of every dwyco_room_enter call, in call order, including entries
        // that failed.
        std::vector<std::string> ids;
        for (const auto& c : dwyco_script::calls("dwyco_room_enter"))
            ids.push_back(c.arg("room_id"));
        return ids;
    }
};

// Hex room ids compared verbatim with the recorded room_id arguments, and the exact system line
// that leaving a room writes into the chat.
const std::string LobbyId = "6b6176696f726f6f6d31";
const std::string MusicLoungeId = "6b6176696f726f6f6d32";
const std::string RoomLeftLine = "<<SYS>>:   You have left the room.";

// With adult rating on, the tree opens on the adult category listing its single server, and
// entering that server lists its users and its two rooms.
TEST_F(MainFormDirectory, TheAdultTreeStartsOnTheAdultCategoryAndEnteringKavioAdultListsItsUsersAndRooms) {
    Settings->AdultRating = true;
    TfrmDirectory& dir = directory();
    EXPECT_THAT(nodes(), ElementsAre("Adult Chat", "Adult Chat/KAVIO Adult", "No Sex Clean Chat",
                                     "No Sex Clean Chat/Click to Switch"));
    ASSERT_NE(tree().currentItem(), nullptr);
    EXPECT_EQ(tree().currentItem()->text(0), "Adult Chat");
    EXPECT_THAT(captions(), ElementsAre("KAVIO Adult"));
    // On the category level, the status counts the servers listed.
    EXPECT_EQ(status("pnlRoomsStatus"), "1 Servers");

    inKavioAdult();
    EXPECT_EQ(status("sbPanel0"), "KAVIO Adult");
    EXPECT_THAT(captions(), Contains("Echo"));
    EXPECT_THAT(captions(), Contains("Lobby"));
    EXPECT_THAT(nodes(), Contains("Adult Chat/KAVIO Adult/Lobby"));
    EXPECT_THAT(nodes(), Contains("Adult Chat/KAVIO Adult/Music Lounge"));
    // Image index 4 counts as a room and any other as a person; an index above 4 also counts as a
    // profile, so profiles are a subset of the people.
    int people = 0, rooms = 0, profiles = 0;
    for (int i = 0; i < users().topLevelItemCount(); ++i) {
        const int image = vcl::ListView::ImageIndex(users().topLevelItem(i));
        (image == 4 ? rooms : people) += 1;
        profiles += image > 4 ? 1 : 0;
    }
    // The status is rebuilt from the list's own counts, so status and list must agree, e.g. 3
    // people, 2 rooms and 2 profiles give "3 Users, 2 Rooms, 2 Profiles".
    EXPECT_EQ(status("pnlRoomsStatus"), std::to_string(people) + " Users, " + std::to_string(rooms) +
                                            " Rooms, " + std::to_string(profiles) + " Profiles");
    EXPECT_EQ(rooms, 2);
    (void)dir;
}

// A server directory downloaded while a category is selected must not replace the category's
// listing or change the tree.
TEST_F(MainFormDirectory, ADirectoryArrivingWhileTheAdultCategoryIsShownIsNotListed) {
    Settings->AdultRating = true;
    directory();
    ASSERT_NE(tree().currentItem(), nullptr);
    ASSERT_EQ(tree().currentItem()->text(0), "Adult Chat");
    // The engine enters its first server on its own once logged in; when the login comes late,
    // its directory arrives after the category's listing.
    const size_t before = dwyco_script::calls("directory_downloaded").size();
    dwyco_switch_to_server(0);
    ASSERT_TRUE(runUntil([&] { return dwyco_script::calls("directory_downloaded").size() > before; }));
    settle();
    EXPECT_THAT(captions(), ElementsAre("KAVIO Adult"));
    EXPECT_EQ(status("pnlRoomsStatus"), "1 Servers");
    EXPECT_THAT(nodes(), ElementsAre("Adult Chat", "Adult Chat/KAVIO Adult", "No Sex Clean Chat",
                                     "No Sex Clean Chat/Click to Switch"));
}

TEST_F(MainFormDirectory, TheGeneralTreeStartsOnTheFirstGeneralServer) {
    Settings->AdultRating = false;
    directory();
    EXPECT_THAT(nodes(), IsSupersetOf({"Adult Rated Servers", "Adult Rated Servers/Click to Switch",
                                       "General Chat", "General Chat/KAVIO General"}));
    ASSERT_NE(tree().currentItem(), nullptr);
    EXPECT_EQ(tree().currentItem()->text(0), "KAVIO General");
    EXPECT_TRUE(runUntil([&] { return status("sbPanel1") == "Online!"; }));
}

// Either outcome counts as calling Echo's uid: a calling-status window for it, or the engine's
// call_established callback.
TEST_F(MainFormDirectory, DoubleClickingEchoCallsIt) {
    Settings->AdultRating = true;
    inKavioAdult();
    doubleClick(rowNamed("Echo"));
    EXPECT_TRUE(runUntil([] {
        return KAVIOWinMan::FindCallingStatusByUid("6b6176696f6563686f31") != nullptr ||
               callbackSeen("call_established");
    }));
}

// The duplicate name is refused by the client itself: only the second name reaches
// dwyco_room_create, so the engine sees exactly one create.
TEST_F(MainFormDirectory, CreatingARoomReachesTheEngineAndADuplicateNameIsRefused) {
    Settings->AdultRating = true;
    TfrmDirectory& dir = inKavioAdult();
    // Selecting the server node puts the directory on the server, where the room is to be created.
    tree().setCurrentItem(nodeNamed("KAVIO Adult"));
    settle();
    runUntil([&] { return status("sbPanel1") == "Online!"; });

    dialogs_.answerMessageBox(vcl::mrOk, false, "already exists");
    // whenModal runs the lambda once the create dialog is shown modally; the first name matches a
    // listed room and raises the queued "already exists" box.
    kavio::test::whenModal<TfrmCreateRoom>([](TfrmCreateRoom& dialog) {
        dialog.txtRoomName->setText("Lobby");
        dialog.btnCreateClick();
        EXPECT_TRUE(dialog.isVisible()); // the listed room keeps it open
        dialog.txtRoomName->setText("Chess");
        dialog.btnCreateClick();
    });
    dir.CreateRoom();
    settle();
    const auto created = dwyco_script::calls("dwyco_room_create");
    ASSERT_THAT(created, SizeIs(1));
    EXPECT_EQ(created[0].arg("name"), "Chess");
}

TEST_F(MainFormDirectory, ACancelledRoomPasswordEntersNothing) {
    Settings->AdultRating = true;
    TfrmDirectory& dir = inKavioAdult();
    tree().setCurrentItem(nodeNamed("KAVIO Adult"));
    // Adds a password room under the current server node with image index 4, the index the
    // counting loop above treats as a room.
    dir.AddEntry("Private", "", "PW dbl-click to enter", "6b6176696f726f6f6d39", 4, true);
    QTreeWidgetItem* room = nodeNamed("Private");
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(DirectoryImages::NodeImage(room), 4);
    // Rejecting the password dialog must end the attempt before any dwyco_room_enter call.
    kavio::test::whenModal<TfrmRoomPassword>([](TfrmRoomPassword& dialog) { dialog.reject(); });
    tree().setCurrentItem(room);
    settle();
    EXPECT_THAT(dwyco_script::calls("dwyco_room_enter"), IsEmpty());
}

// Entering a room id the engine does not have must show a warning box and put the tree back on the
// server node.
TEST_F(MainFormDirectory, AFailedEntryWarnsAndGoesBackToTheServer) {
    Settings->AdultRating = true;
    TfrmDirectory& dir = inKavioAdult();
    tree().setCurrentItem(nodeNamed("KAVIO Adult"));
    dir.AddEntry("Ghost", "", "dbl-click to enter", "6b6176696f726f6f6d38", 4, true);
    // The count is taken first so that only a new switch back to the server ends the wait.
    const size_t switches = dwyco_script::calls("dwyco_switch_to_server").size();
    dialogs_.answerMessageBox(vcl::mrOk, false, "Enter Room Failed");
    tree().setCurrentItem(nodeNamed("Ghost"));
    EXPECT_TRUE(runUntil([&] { return dwyco_script::calls("dwyco_switch_to_server").size() > switches; }));
    ASSERT_FALSE(dialogs_.messageBoxes().empty());
    EXPECT_EQ(dialogs_.messageBoxes().back().caption, "Enter Room Failed");
    EXPECT_EQ(dialogs_.messageBoxes().back().icon, vcl::MsgIcon::Warning);
    ASSERT_NE(tree().currentItem(), nullptr);
    EXPECT_EQ(tree().currentItem()->text(0), "KAVIO Adult");
    // The failed attempt did reach the engine, with the added room's id.
    EXPECT_EQ(dwyco_script::calls("dwyco_room_enter").back().arg("room_id"), "6b6176696f726f6f6d38");
}

// EnterSelectedRoom refuses when the selected row is a user; a room entered by double-click first
// hangs up all calls, exactly once.
TEST_F(MainFormDirectory, EnteringTheLobbyFromTheListPutsTheClientInTheRoom) {
    Settings->AdultRating = true;
    TfrmDirectory& dir = inKavioAdult();
    // With a user selected there is no room to enter, and the calls stay.
    users().setCurrentItem(rowNamed("Echo"));
    dialogs_.answerMessageBox(vcl::mrOk, false, "Please select one room to enter.");
    dir.EnterSelectedRoom();
    // The refused entry ends no calls.
    EXPECT_THAT(dwyco_script::calls("dwyco_hangup_all_calls"), IsEmpty());

    doubleClick(rowNamed("Lobby"));
    EXPECT_THAT(dwyco_script::calls("dwyco_hangup_all_calls"), SizeIs(1));
    EXPECT_TRUE(runUntil([&] { return form().ConMan->ConferenceMode; }));
    ASSERT_NE(tree().currentItem(), nullptr);
    EXPECT_EQ(tree().currentItem()->text(0), "Lobby");
}

// Entering the Lobby lists its two members and opens its chat, and joining connects both members,
// after which Echo repeats what is said.
TEST_F(MainFormDirectory, InTheLobbyItsMembersAreListedOwnLinesShowAndEchoAnswers) {
    Settings->AdultRating = true;
    TfrmDirectory& dir = inKavioAdult();
    doubleClick(rowNamed("Lobby"));
    // Entering ends with the room's own list, and the status no longer waits.
    EXPECT_TRUE(runUntil([&] { return captions().size() == 2; }));
    settle();

    // The members are checked in any order; the list order is not part of the contract tested
    // here.
    EXPECT_THAT(captions(), ::testing::UnorderedElementsAre("Echo", "Alice"));
    EXPECT_EQ(status("sbPanel2"), "");
    EXPECT_EQ(status("pnlRoomsStatus"), "2 Users, 0 Rooms, 2 Profiles");
    EXPECT_EQ(tree().currentItem()->text(0), "Lobby");

    // The room's chat is open from the entry on: a line typed before anyone joined shows.
    TfrmPublicChat* chat = form().FPublicChat;
    ASSERT_NE(chat, nullptr);
    // Returns up to the last n lines; the max with 0 covers a chat with fewer than n lines.
    const auto lastLines = [&](int n) {
        const QStringList all = chat->memoIn->toPlainText().split('\n');
        std::vector<std::string> out;
        for (qsizetype i = std::max<qsizetype>(0, all.size() - n); i < all.size(); ++i)
            out.push_back(all[i].toStdString());
        return out;
    };
    const std::string me = Settings->NickName.empty() ? "me" : Settings->NickName;
    chat->txtSend->setText("anyone?");
    QTest::keyClick(chat->txtSend, Qt::Key_Return);
    // The own line shows before anyone has joined, so the chat works from the moment the room is
    // entered.
    EXPECT_TRUE(runUntil([&] { return lastLines(1) == std::vector<std::string>{me + ":  anyone?"}; }));

    // Joining calls the members; both take the call, and Echo answers what is said.
    dir.JoinConference();
    EXPECT_TRUE(runUntil([&] { return chat->Users().size() == 2; }));
    settle();
    // Each member once, though both the call's acceptance and its start report it.
    EXPECT_EQ(chat->lvUsers->topLevelItemCount(), 2);
    chat->txtSend->setText("hello");
    QTest::keyClick(chat->txtSend, Qt::Key_Return);
    settle();
    // Echo repeats the line, so the last two lines are the own line and its answer.
    EXPECT_THAT(lastLines(2), ElementsAre(me + ":  hello", "Echo:  hello"));
}

// Selecting another room's node while joined in the Lobby leaves the Lobby with its calls and
// video windows, and enters the new room without an error.
TEST_F(MainFormDirectory, FromInsideTheLobbyTheMusicLoungeIsEnteredThroughTheTree) {
    Settings->AdultRating = true;
    TfrmPublicChat& chat = joinedInLobby();
    // The Lobby's channel ids are saved before leaving, because the user list is empty afterwards.
    std::vector<int> lobbyChannels;
    for (const TPublicChatUser& user : chat.Users())
        lobbyChannels.push_back(user.ChanId);

    tree().setCurrentItem(nodeNamed("Music Lounge"));
    EXPECT_TRUE(runUntil([&] { return captions() == std::vector<std::string>{"Echo"}; }));
    settle();
    EXPECT_THAT(dialogs_.messageBoxes(), IsEmpty()) << "no failure";
    // Exactly two entries, with no re-entry of the Lobby in between.
    EXPECT_THAT(roomsEntered(), ElementsAre(LobbyId, MusicLoungeId));
    EXPECT_TRUE(form().ConMan->ConferenceMode);
    EXPECT_EQ(tree().currentItem()->text(0), "Music Lounge");
    // The Lobby was left as a whole: its calls ended, and the Lounge's chat opened.
    EXPECT_THAT(chat.Users(), IsEmpty());
    for (int chan : lobbyChannels)
        EXPECT_FALSE(videoWindowOpen(chan)) << chan;
    const std::vector<std::string> lines = chatLines(chat);
    // The "entered public chat mode" line is searched only after the left line, so the check also
    // proves the order of leaving and entering.
    const auto left = std::find(lines.begin(), lines.end(), RoomLeftLine);
    ASSERT_NE(left, lines.end());
    EXPECT_NE(std::find(left, lines.end(), "<<SYS>>:   You have entered public chat mode."), lines.end());
    say(chat, "lounge?");
    EXPECT_EQ(chatLines(chat).back(), me() + ":  lounge?");

    // Joining the Lounge connects its one member.
    d().JoinConference();
    // The Lounge has one member, so one connected user ends the wait.
    EXPECT_TRUE(runUntil([&] { return chat.Users().size() == 1; }));
    EXPECT_EQ(chat.Users()[0].Name, "Echo");
}

// Two failing entries from inside a joined Lobby, a wrong password and a room deleted after
// listing, must each leave the Lobby untouched.
TEST_F(MainFormDirectory, AFailedEntryFromInsideTheLobbyKeepsTheClientInTheLobby) {
    Settings->AdultRating = true;
    started();
    const char* uid = nullptr;
    int uidLength = 0;
    // The own uid is passed as Chess's creator, so the delete below is made by the room's creator.
    dwyco_get_my_uid(&uid, &uidLength);
    const std::string privateId = "6b6176696f726f6f6d37";
    const std::string chessId = "6b6176696f726f6f6d38";
    dwyco_script::addRoom(
        {dwyco_script::uidFromHex(privateId), "Private", "PW dbl-click to enter", "secret", {}, ""});
    dwyco_script::addRoom({dwyco_script::uidFromHex(chessId),
                           "Chess",
                           "dbl-click to enter",
                           "",
                           {},
                           std::string(uid, static_cast<size_t>(uidLength))});
    TfrmPublicChat& chat = joinedInLobby();
    std::vector<int> lobbyChannels;
    for (const TPublicChatUser& user : chat.Users())
        lobbyChannels.push_back(user.ChanId);
    ASSERT_THAT(lobbyChannels, SizeIs(2));
    // Its creator deletes Chess while the tree still shows it.
    dwyco_room_delete(dwyco_script::uidFromHex(chessId).c_str(), nullptr, nullptr);

    const struct {
        const char* room;
        bool asksPassword;
        const char* reason;
    } failures[] = {{"Private", true, "Wrong password"}, {"Chess", false, "No such room"}};
    for (const auto& f : failures) {
        SCOPED_TRACE(f.room);
        if (f.asksPassword)
            kavio::test::whenModal<TfrmRoomPassword>([](TfrmRoomPassword& dialog) {
                dialog.Prompt->VisibleEdit()->setText("wrong");
                dialog.btnOK->click();
            });
        // The box count is taken first, so the wait and the size check see exactly one new box for
        // this attempt.
        const size_t boxes = dialogs_.messageBoxes().size();
        dialogs_.answerMessageBox(vcl::mrOk, false, "Enter Room Failed");
        ASSERT_NE(nodeNamed(f.room), nullptr);
        tree().setCurrentItem(nodeNamed(f.room));
        // The wait needs both the failure box and the Lobby's two members listed again.
        EXPECT_TRUE(
            runUntil([&] { return dialogs_.messageBoxes().size() > boxes && captions().size() == 2; }));
        settle();
        ASSERT_THAT(dialogs_.messageBoxes(), SizeIs(boxes + 1));
        // The shown text is "Enter Room Failed: " followed by the engine's reason.
        EXPECT_EQ(dialogs_.messageBoxes().back().text, std::string("Enter Room Failed: ") + f.reason);

        // Still in the Lobby: its node, its members, its calls and its chat.
        EXPECT_TRUE(form().ConMan->ConferenceMode);
        EXPECT_EQ(form().ConMan->CurrentRoom, LobbyId);
        EXPECT_EQ(tree().currentItem()->text(0), "Lobby");
        EXPECT_THAT(captions(), ::testing::UnorderedElementsAre("Echo", "Alice"));
        EXPECT_EQ(chat.Users().size(), 2u);
        for (int chan : lobbyChannels)
            EXPECT_TRUE(videoWindowOpen(chan)) << chan;
        EXPECT_THAT(chatLines(chat), ::testing::Not(Contains(RoomLeftLine)));
        // Echo still repeats a line, so the call into the Lobby is still live.
        say(chat, f.room);
        EXPECT_EQ(chatLines(chat).back(), std::string("Echo:  ") + f.room);
    }
    // Three entries: the Lobby, then each failed attempt; the Lobby was not entered again after
    // either failure.
    EXPECT_THAT(roomsEntered(), ElementsAre(LobbyId, privateId, chessId));
}

// After menu command 108 the test expects the Lobby to be entered once more, with the window title
// showing invisibility and the calls and chat kept.
TEST_F(MainFormDirectory, MakeMeInvisibleInsideARoomEntersItAgainAndStaysInIt) {
    Settings->AdultRating = true;
    TfrmPublicChat& chat = joinedInLobby();
    // The test sends command 108 directly instead of opening a menu.
    d().MenuCommand(108);
    EXPECT_TRUE(runUntil([&] { return roomsEntered().size() == 2 && captions().size() == 2; }));
    settle();
    EXPECT_THAT(dialogs_.messageBoxes(), IsEmpty());
    // The Lobby appears twice, with no server switch or other room in between.
    EXPECT_THAT(roomsEntered(), ElementsAre(LobbyId, LobbyId));
    EXPECT_THAT(captions(), ::testing::UnorderedElementsAre("Echo", "Alice"));
    EXPECT_TRUE(form().ConMan->ConferenceMode);
    EXPECT_EQ(tree().currentItem()->text(0), "Lobby");
    EXPECT_THAT(d().windowTitle().toStdString(), HasSubstr("You are INVISIBLE"));
    // The calls into the room go on, and so does its chat.
    EXPECT_EQ(chat.Users().size(), 2u);
    EXPECT_THAT(chatLines(chat), ::testing::Not(Contains(RoomLeftLine)));
    say(chat, "still here");
    EXPECT_THAT(chatLines(chat), Contains("Echo:  still here"));
}

// Selecting the server node after joining ends conference mode, empties the chat's user list and
// closes each member's video window.
TEST_F(MainFormDirectory, ChoosingTheServerAfterJoiningLeavesTheRoomAsAWhole) {
    Settings->AdultRating = true;
    TfrmPublicChat& chat = joinedInLobby();
    std::vector<int> channels;
    for (const TPublicChatUser& user : chat.Users()) {
        channels.push_back(user.ChanId);
        EXPECT_TRUE(videoWindowOpen(user.ChanId));
    }

    tree().setCurrentItem(nodeNamed("KAVIO Adult"));
    // More than two captions means the server listing has replaced the room's two members.
    EXPECT_TRUE(runUntil([&] { return status("sbPanel1") == "Online!" && captions().size() > 2; }));
    settle();
    EXPECT_FALSE(form().ConMan->ConferenceMode);
    EXPECT_THAT(captions(), IsSupersetOf({"Echo", "Lobby", "Music Lounge"}));
    EXPECT_THAT(chat.Users(), IsEmpty());
    EXPECT_EQ(chat.lvUsers->topLevelItemCount(), 0);
    for (int chan : channels)
        EXPECT_FALSE(videoWindowOpen(chan)) << chan;
    EXPECT_THAT(chatLines(chat), Contains(RoomLeftLine));
    // No line is taken that nobody would see.
    EXPECT_FALSE(chat.txtSend->isEnabled());

    // The next room takes lines again.
    doubleClick(rowNamed("Lobby"));
    EXPECT_TRUE(runUntil([&] { return form().ConMan->ConferenceMode && chat.txtSend->isEnabled(); }));
    settle();
    say(chat, "back");
    EXPECT_EQ(chatLines(chat).back(), me() + ":  back");
}

// Deleting a room asks first; the engine refuses the Lobby with a reason, No keeps Chess and sends
// nothing, and Yes deletes it.
TEST_F(MainFormDirectory, DeleteRoomAsksFirstAndOnlyARoomOfOneOwnGoes) {
    Settings->AdultRating = true;
    TfrmDirectory& dir = inKavioAdult();
    tree().setCurrentItem(nodeNamed("KAVIO Adult"));
    EXPECT_TRUE(runUntil([&] { return status("sbPanel1") == "Online!"; }));
    // The room is created through the connection manager, so its creator is this client.
    form().ConMan->RoomCreate("Chess", "");
    // testing::Value evaluates the matcher as a plain bool inside the wait predicate.
    EXPECT_TRUE(runUntil([&] { return ::testing::Value(captions(), Contains("Chess")); }));
    settle();

    // The built-in Lobby is no room of one's own: the engine refuses, and a box says why.
    dialogs_.answerMessageBox(vcl::mrYes, false, "\"Lobby\"");
    dialogs_.answerMessageBox(vcl::mrOk, false, "Delete Room Failed");
    users().setCurrentItem(rowNamed("Lobby"));
    dir.MenuCommand(116);
    // Exactly two boxes are expected: the question and the failure.
    EXPECT_TRUE(runUntil([&] { return dialogs_.messageBoxes().size() == 2; }));
    settle();
    ASSERT_THAT(dialogs_.messageBoxes(), SizeIs(2));
    EXPECT_THAT(dialogs_.messageBoxes()[0].text, HasSubstr("Do you want to delete the room \"Lobby\"?"));
    // The question offers only Yes and No and is owned by the directory window.
    EXPECT_EQ(dialogs_.messageBoxes()[0].buttons, unsigned(vcl::mbYes | vcl::mbNo));
    EXPECT_EQ(dialogs_.messageBoxes()[0].owner, &dir);
    EXPECT_EQ(dialogs_.messageBoxes()[1].caption, "Delete Room Failed");
    EXPECT_EQ(dialogs_.messageBoxes()[1].text, "Delete Room Failed: Only the room's creator may delete it");
    EXPECT_THAT(captions(), Contains("Lobby"));

    // No keeps one's own room; Yes deletes it, and the list comes again without it.
    dialogs_.answerMessageBox(vcl::mrNo, false, "\"Chess\"");
    users().setCurrentItem(rowNamed("Chess"));
    dir.MenuCommand(116);
    settle();
    EXPECT_THAT(dwyco_script::calls("dwyco_room_delete"), SizeIs(1));
    EXPECT_THAT(captions(), Contains("Chess"));

    dialogs_.answerMessageBox(vcl::mrYes, false, "\"Chess\"");
    users().setCurrentItem(rowNamed("Chess"));
    dir.MenuCommand(116);
    EXPECT_TRUE(runUntil([&] { return !::testing::Value(captions(), Contains("Chess")); }));
    // The second delete call is the one for Chess; four boxes in all means the two for the Lobby
    // and the two questions for Chess, with no failure.
    EXPECT_THAT(dwyco_script::calls("dwyco_room_delete"), SizeIs(2));
    EXPECT_THAT(captions(), Contains("Lobby"));
    EXPECT_THAT(dialogs_.messageBoxes(), SizeIs(4)) << "no failure box";
}

} // namespace
