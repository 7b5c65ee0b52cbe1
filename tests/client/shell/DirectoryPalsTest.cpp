// The directory's pal pane, mini profile, network buttons, command table and message-center
// blinker, through the real main window on the default world.
#include "MainFormFixture.h"

#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>

#include "ComposeMessageForm.h"
#include "DirectoryForm.h"
#include "FormPlacement.h"
#include "KAV2StatusBar.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "KAVIOglobal.h"
#include "KWIni.h"
#include "ListView.h"
#include "OptionsForm.h"
#include "ProfileGetForm.h"
#include "RecordingSoundPlayer.h"
#include "RollPanel.h"
#include "TempDir.h"
#include "UserId.h"
#include "WhenModal.h"
#include "kavioPalMan.h"
#include "siFltBtn.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gmock/gmock.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <ostream>
#include <utility>

using namespace mainform_test;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Registers QtEnvironment with gtest while static objects are set up; gtest owns the object and
// runs its SetUp before the first test. The pointer is kept only so the call runs.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Fixed user ids in their lowercase hex text form; because they are lowercase, upper() can make a
// copy that differs only in letter case.
const std::string AliceUid = "6b6176696f616c696365";
const std::string BobUid = "6b6176696f626f623030";
const std::string CarolUid = "6b6176696f6361726f6c";
const std::string DaveUid = "6b6176696f64617665aa";

// Each char is cast to unsigned char first, because passing std::toupper a negative char value is
// undefined behaviour.
std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

using Row = std::pair<std::string, std::string>; // caption, user id

class DirectoryPals : public MainFormFixture {
protected:
    // Logs in through the fixture and shows the directory from the main window; every test reaches
    // the window this way.
    TfrmDirectory& directory() {
        TfrmKAV2Main& f = loggedIn();
        f.ShowDirectory(true);
        EXPECT_TRUE(f.FDirectory);
        return *f.FDirectory;
    }

    // Looks a child up by object name. A missing child records a failure that names it, but the
    // helper still returns null.
    template <typename T>
    static T* child(TfrmDirectory& d, const char* name) {
        T* found = d.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // The online and offline pals are two separate list views, picked here by name.
    static vcl::ListView* pals(TfrmDirectory& d, bool online) {
        return child<vcl::ListView>(d, online ? "lvPalsOnline" : "lvPalsOffline");
    }

    // Every row of a pal list with the user id the window keeps for it.
    static std::vector<Row> rows(TfrmDirectory& d, bool online) {
        // SelectedPalId reads the id of the current row, so each row is made current in turn to
        // pair its caption with the id the window keeps for it.
        vcl::ListView* list = pals(d, online);
        std::vector<Row> out;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            list->setCurrentItem(list->topLevelItem(i));
            out.emplace_back(list->topLevelItem(i)->text(0).toStdString(), d.SelectedPalId(online));
        }
        // Leaves no row selected, so later steps start without a selection.
        list->clearSelection();
        return out;
    }

    // The row captioned Caption becomes the selected row of the focused list.
    static QTreeWidgetItem* focusRow(TfrmDirectory& d, bool online, const QString& caption) {
        // Focus comes first because pal commands act on the focused list.
        vcl::ListView* list = pals(d, online);
        list->setFocus();
        const auto found = list->findItems(caption, Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1) << caption.toStdString();
        if (found.isEmpty())
            return nullptr;
        // Clearing before setting the current item leaves exactly this row selected.
        list->clearSelection();
        list->setCurrentItem(found.front());
        return found.front();
    }

    static QAction* popupItem(TfrmDirectory& d, bool online, const char* name) {
        // The two popups are named spumPalsOn and spumPalsOff, and each action is named after its
        // menu plus "_" and the action, for example "spumPalsOn_RenamePal"; a missing action gives
        // null.
        QMenu* menu = child<QMenu>(d, online ? "spumPalsOn" : "spumPalsOff");
        return menu->findChild<QAction*>(menu->objectName() + "_" + name);
    }

    // Alice (online) and Bob (offline) are the account's pals.
    static void addPals() {
        PalMan->AddPal(AliceUid);
        PalMan->AddPal(BobUid);
    }

    // Emits the timer's timeout signal directly, so its slots run now without waiting for the
    // interval, and the timer's running state is left unchanged.
    static void fire(QTimer* timer) { QMetaObject::invokeMethod(timer, "timeout"); }

    // The text of the i-th message box, without the line break the box ends it with.
    static std::string messageText(const vcl::ScriptedDialogs& dialogs, size_t i) {
        // An index past the recorded boxes gives an empty string, so a box that never appeared
        // fails the comparison instead of crashing.
        std::string text = i < dialogs.messageBoxes().size() ? dialogs.messageBoxes()[i].text : std::string();
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }
};

TEST_F(DirectoryPals, APalGoingOnlineMovesAndTheIdsFollowTheSortedRows) {
    TfrmDirectory& d = directory();
    // The last argument 0 puts a pal on the offline list; 1 and 2 both put it on the online list.
    d.PalUpdate("carol", CarolUid, 0);
    d.PalUpdate("Bob", BobUid, 0);
    d.PalUpdate("Dave", DaveUid, 1);
    d.PalUpdate("alice", AliceUid, 2);
    // Rows sort without regard to case ("alice" before "Dave", "Bob" before "carol"), and each row
    // still reports its own id after sorting.
    EXPECT_THAT(rows(d, true), ElementsAre(Row{"alice", AliceUid}, Row{"Dave", DaveUid}));
    EXPECT_THAT(rows(d, false), ElementsAre(Row{"Bob", BobUid}, Row{"carol", CarolUid}));

    // Going online moves Bob's row out of the offline list, not just into the online one.
    d.PalUpdate("Bob", BobUid, 1);
    EXPECT_THAT(rows(d, true), ElementsAre(Row{"alice", AliceUid}, Row{"Bob", BobUid}, Row{"Dave", DaveUid}));
    EXPECT_THAT(rows(d, false), ElementsAre(Row{"carol", CarolUid}));

    // A pal already listed on that side keeps its row and caption, whatever the letter case.
    d.PalUpdate("Robert", upper(BobUid), 1);
    EXPECT_THAT(rows(d, true), ElementsAre(Row{"alice", AliceUid}, Row{"Bob", BobUid}, Row{"Dave", DaveUid}));

    // Removal finds the pal on whichever list holds it.
    d.PalRemoved(BobUid);
    d.PalRemoved(CarolUid);
    EXPECT_THAT(rows(d, true), ElementsAre(Row{"alice", AliceUid}, Row{"Dave", DaveUid}));
    EXPECT_THAT(rows(d, false), IsEmpty());
}

TEST_F(DirectoryPals, ThePalManagersEventsFillTheListsAndTheSoundFollowsTheOnlineCount) {
    // The recorder is created before the directory, so it catches the sounds the pal events play.
    vcl::RecordingSoundPlayer player;
    TfrmDirectory& d = directory();
    addPals();
    EXPECT_THAT(rows(d, true), ElementsAre(Row{"Alice", AliceUid}));
    EXPECT_THAT(rows(d, false), ElementsAre(Row{"Bob", BobUid}));
    // Alice coming online plays a single PalOnline sound.
    EXPECT_THAT(player.played, ElementsAre(HasSubstr("PalOnline")));

    player.played.clear();
    // Within a Begin/Done batch the sound is decided at Done from the online count: Alice's
    // removal drops it from 1 to 0 and plays PalOffline, while the second, empty batch leaves the
    // count the same and plays nothing.
    d.PalListBegin();
    d.PalRemoved(AliceUid);
    d.PalListDone();
    d.PalListBegin();
    d.PalListDone();
    EXPECT_THAT(player.played, ElementsAre(HasSubstr("PalOffline")));

    // The message center's deletion goes through the pal manager, whose event drops the row.
    d.RemovePal(BobUid);
    EXPECT_THAT(rows(d, false), IsEmpty());
    // The deletion reaches the engine as dwyco_pal_delete.
    EXPECT_THAT(callNames(), Contains("dwyco_pal_delete"));
}

TEST_F(DirectoryPals, RenamingInPlaceStoresTheAliasButABlankNameChangesNothing) {
    TfrmDirectory& d = directory();
    addPals();
    auto* timer = child<QTimer>(d, "timerPalReload");
    // Renames the first online row through its popup; the inline editor is a QLineEdit child of
    // the list, and pressing Return in it commits the name.
    auto rename = [&](const QString& text) {
        focusRow(d, true, pals(d, true)->topLevelItem(0)->text(0));
        popupItem(d, true, "RenamePal")->trigger();
        // The editor of an earlier rename may still wait for its deletion.
        const auto editors = pals(d, true)->findChildren<QLineEdit*>();
        ASSERT_FALSE(editors.isEmpty());
        QLineEdit* editor = editors.back();
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the editor commits after the key
    };

    // Counts the timeouts of the reload timer, the only way a renamed side is read again.
    QSignalSpy reloads(timer, &QTimer::timeout);
    // A name of spaces only stores no alias and schedules no reload.
    rename("   ");
    EXPECT_THAT(rows(d, true), ElementsAre(Row{"Alice", AliceUid}));
    EXPECT_THAT(PalMan->Aliases, IsEmpty());
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(reloads.count(), 0);

    rename("Ally");
    // Aliases are kept as "uid-alias".
    EXPECT_THAT(PalMan->Aliases, ElementsAre(AliceUid + "-Ally"));
    // The side is read again when the reload timer fires; a busy machine may let it fire while
    // the editor commits.
    EXPECT_TRUE(runUntil([&] { return reloads.count() == 1; }));
    // After the reload the row shows the alias but keeps the same id.
    EXPECT_THAT(rows(d, true), ElementsAre(Row{"Ally", AliceUid}));
    EXPECT_THAT(rows(d, false), ElementsAre(Row{"Bob", BobUid}));
}

// One answer to the Restore Name box and whether that answer should bring back the engine's name.
struct RestoreCase {
    const char* name;
    int answer;
    bool restored;
};
// gtest prints the parameter by its name in test names and failure messages.
void PrintTo(const RestoreCase& c, std::ostream* os) {
    *os << c.name;
}

class DirectoryRestoreName : public DirectoryPals, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(DirectoryRestoreName, OnlyYesRestoresTheEngineName) {
    TfrmDirectory& d = directory();
    addPals();
    PalMan->SetPalAlias(AliceUid, "Ally");
    // Removing Alice's row and reloading makes her come back under her alias "Ally".
    d.PalRemoved(AliceUid);
    PalMan->ReloadPals();
    focusRow(d, true, "Ally");
    // Answers the box whose text contains this fragment with the case's button.
    dialogs_.answerMessageBox(GetParam().answer, false, "Restore Pal Name for");
    popupItem(d, true, "RestoreName")->trigger();
    // The box names the alias first and the engine's name second, each in quotes.
    EXPECT_EQ(messageText(dialogs_, 0), "Restore Pal Name for\n\n\"Ally\"\nto\n\"Alice\" ?");
    auto* timer = child<QTimer>(d, "timerPalReload");
    // Only Yes clears the alias and starts the reload timer; No and Esc leave both as they were.
    EXPECT_EQ(timer->isActive(), GetParam().restored);
    EXPECT_EQ(PalMan->Aliases.empty(), GetParam().restored);
    // Firing the timer reloads the side, so the row shows the restored name.
    if (timer->isActive())
        fire(timer);
    EXPECT_THAT(rows(d, true), ElementsAre(Row{GetParam().restored ? "Alice" : "Ally", AliceUid}));
}

INSTANTIATE_TEST_SUITE_P(Answers, DirectoryRestoreName,
                         ::testing::Values(RestoreCase{"Yes", vcl::mrYes, true},
                                           RestoreCase{"No", vcl::mrNo, false},
                                           RestoreCase{"Esc", vcl::mrCancel, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DirectoryPals, RestoringTheEnginesOwnNameSaysSo) {
    TfrmDirectory& d = directory();
    addPals();
    focusRow(d, false, "Bob");
    // Bob has no alias, so after Yes a second box says his caption already is his nickname, and
    // nothing is reloaded.
    dialogs_.answerMessageBox(vcl::mrYes, false, "Restore Pal Name for");
    dialogs_.answerMessageBox(vcl::mrOk, false, "is the User's current NickName");
    popupItem(d, false, "RestoreName")->trigger();
    EXPECT_EQ(messageText(dialogs_, 1), "\"Bob\" is the User's current NickName");
    EXPECT_FALSE(child<QTimer>(d, "timerPalReload")->isActive());
}

TEST_F(DirectoryPals, OutsideNetworkPalsShowTheirNetworkAndAReducedPopup) {
    TfrmDirectory& d = directory();
    const std::vector<std::string> ids = {AliceUid, BobUid, CarolUid, DaveUid};
    for (int network = 1; network <= 4; ++network) {
        // Each PalUpdate asks dwyco_pal_type once; the queued result makes the pals belong to
        // networks 1 to 4 in turn.
        dwyco_script::queueResult("dwyco_pal_type", network);
        d.PalUpdate("pal" + std::to_string(network), ids[static_cast<size_t>(network - 1)], 1);
    }
    vcl::ListView* list = pals(d, true);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(vcl::ListView::ImageIndex(list->topLevelItem(i)), 3 + i) << i;

    // Emitting aboutToShow makes the menu hide the actions that do not fit the selection; the
    // names of the visible, non-separator actions are collected.
    auto shown = [&](bool online) {
        std::vector<std::string> names;
        QMenu* menu = child<QMenu>(d, online ? "spumPalsOn" : "spumPalsOff");
        emit menu->aboutToShow();
        for (QAction* a : menu->actions())
            if (a->isVisible() && !a->isSeparator())
                names.push_back(a->text().toStdString());
        return names;
    };
    focusRow(d, true, "pal2");
    // Showing the popup asks for the selected pal's type again, so one more answer is queued.
    dwyco_script::queueResult("dwyco_pal_type", 2);
    EXPECT_THAT(shown(true), ElementsAre("Send Message...", "Rename Pal", "Restore Name", "Delete Pal",
                                         "Add External IM Pal"));

    // An own-network pal gets everything, its visibility checked and shown.
    d.PalUpdate("zed", "6b6176696f7a6564aaaa", 1);
    QTreeWidgetItem* zed = focusRow(d, true, "zed");
    // The engine reports the pal as never visible, so Visibility2 is checked and the row shows
    // icon 2.
    dwyco_script::queueResult("dwyco_is_never_visible", 1);
    EXPECT_THAT(shown(true),
                ElementsAre("Call", "Send Message...", "View User Profile...", "Ask for Pal Authorization",
                            "Revoke Pal Authorization", "Normal Visibility", "Always Visible to this Pal",
                            "Never Visible to this Pal", "Rename Pal", "Restore Name", "Delete Pal",
                            "Add External IM Pal"));
    EXPECT_TRUE(popupItem(d, true, "Visibility2")->isChecked());
    EXPECT_EQ(vcl::ListView::ImageIndex(zed), 2);

    // Visibility1 makes the pal always visible: the row changes to icon 1 and the engine is
    // called.
    popupItem(d, true, "Visibility1")->trigger();
    EXPECT_EQ(vcl::ListView::ImageIndex(zed), 1);
    EXPECT_THAT(callNames(), Contains("dwyco_always_visible"));

    // Nothing selected: only adding an outside pal.
    pals(d, false)->clearSelection();
    EXPECT_THAT(shown(false), ElementsAre("Add External IM Pal"));
}

TEST_F(DirectoryPals, AuthorizationIsAskedByQuickMessageOnYesOnly) {
    TfrmDirectory& d = directory();
    // Cancel on the first box means no composer is opened.
    dialogs_.answerMessageBox(vcl::mrCancel, false, "requires authorization");
    d.PalAuthRequired(AliceUid, "Alice");
    EXPECT_THAT(form().FComposers, IsEmpty());

    dialogs_.answerMessageBox(vcl::mrYes, false,
                              "Would you like to ask for authorization via a Quick Message?");
    // Yes to the quick-message question opens a single composer of SpecialType 1, addressed to the
    // pal.
    d.PalAuthRequired(AliceUid, "Alice");
    ASSERT_EQ(form().FComposers.size(), 1u);
    EXPECT_EQ(form().FComposers[0]->SpecialType, 1);
    EXPECT_EQ(form().FComposers[0]->RecipientUID, AliceUid);
}

TEST_F(DirectoryPals, TheAuthorizationBoxWritesTheSettingOnlyWhenTheUserClicksIt) {
    TfrmDirectory& d = directory();
    auto* box = child<QCheckBox>(d, "chkPalAuth");
    // Setting the box from code only changes its check; the stored setting stays false.
    d.SetRequiresPalAuth(true);
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(Settings->RequiresPalAuth);

    d.SetRequiresPalAuth(false);
    // A user's click checks the box, which writes the setting, the pal manager's state and the
    // engine call.
    box->click();
    EXPECT_TRUE(Settings->RequiresPalAuth);
    EXPECT_TRUE(PalMan->RequirePalAuthorization());
    EXPECT_THAT(callNames(), Contains("dwyco_set_pal_auth_state"));
}

// One menu tag, the control that holds focus, and the text the box should show.
struct CommandCase {
    int tag;
    const char* focus; // the control with the window's focus
    const char* message;
};
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.tag << " with focus on " << c.focus;
}

class DirectoryCommands : public DirectoryPals, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(DirectoryCommands, PalCommandsWithoutAPalAndUnknownTagsSaySo) {
    TfrmDirectory& d = directory();
    addPals();
    // Which control has focus decides which list a pal command reads; with focus on the check box,
    // or on a list with no selected row, there is no pal.
    d.findChild<QWidget*>(GetParam().focus)->setFocus();
    dialogs_.answerMessageBox(vcl::mrOk, false, GetParam().message);
    d.MenuCommand(GetParam().tag);
    EXPECT_EQ(messageText(dialogs_, 0), GetParam().message);
    // Even the delete tag 106 must not reach the engine without a pal.
    EXPECT_THAT(callNames(), ::testing::Not(Contains("dwyco_pal_delete")));
}

// Unknown tags, positive or negative, echo the tag in the box. Tag 106 deletes, 204 and 205 need a
// pal, and 201 calls.
INSTANTIATE_TEST_SUITE_P(
    Table, DirectoryCommands,
    ::testing::Values(CommandCase{9999, "chkPalAuth",
                                  "9999 - Menu action not implemented yet, Please report this error!"},
                      CommandCase{-1234, "chkPalAuth",
                                  "-1234 - Menu action not implemented yet, Please report this error!"},
                      CommandCase{106, "chkPalAuth", "Please select a pal to delete"},
                      CommandCase{106, "lvPalsOnline", "Please select a pal to delete"},
                      CommandCase{204, "lvPalsOffline", "Please select a pal first"},
                      CommandCase{205, "chkPalAuth", "Please select a pal first"},
                      CommandCase{201, "lvPalsOnline", "Please select a user to call"}));

TEST_F(DirectoryPals, PalCommandsActOnTheFocusedPal) {
    TfrmDirectory& d = directory();
    addPals();
    focusRow(d, true, "Alice");
    // Tag 205 on a focused pal opens the same authorization composer (SpecialType 1) as the
    // quick-message answer.
    d.MenuCommand(205);
    ASSERT_EQ(form().FComposers.size(), 1u);
    EXPECT_EQ(form().FComposers[0]->SpecialType, 1);
    EXPECT_EQ(form().FComposers[0]->RecipientUID, AliceUid);

    focusRow(d, false, "Bob");
    // Tag 204 revokes the focused pal's authorization in the engine.
    d.MenuCommand(204);
    EXPECT_THAT(callNames(), Contains("dwyco_revoke_pal_auth"));
    // The delete button removes only the focused pal, Bob; Alice's online row stays.
    child<QToolButton>(d, "btnDeletePal")->click();
    EXPECT_THAT(rows(d, false), IsEmpty());
    EXPECT_THAT(rows(d, true), ElementsAre(Row{"Alice", AliceUid}));
}

TEST_F(DirectoryPals, MenusAndButtonsCarryTheirCommands) {
    TfrmDirectory& d = directory();
    auto* invisible = child<QAction>(d, "actInvisible");
    EXPECT_EQ(invisible->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
    // Triggering the action turns invisibility on, so the title, the check, the button's tooltip
    // and the connection manager all change with it.
    invisible->trigger();
    EXPECT_THAT(d.windowTitle().toStdString(), HasSubstr(" Directory - You are INVISIBLE"));
    EXPECT_TRUE(invisible->isChecked());
    EXPECT_EQ(child<QToolButton>(d, "btnInvisible")->toolTip(), "Make Me Visible");
    EXPECT_TRUE(ConMan->GetInvisible());
    // The toolbar button toggles the same state back and restores the plain title.
    child<QToolButton>(d, "btnInvisible")->click();
    EXPECT_FALSE(ConMan->GetInvisible());
    EXPECT_THAT(d.windowTitle().toStdString(), ::testing::EndsWith(" Directory"));

    auto* pane = child<vcl::RollPanel>(d, "pnlMiniProfile");
    child<QAction>(d, "actToggleMiniProfile")->trigger();
    EXPECT_TRUE(pane->isHidden());
    // The pane is rolled up before the button shows it again; the button both shows it and unrolls
    // it.
    pane->setRolled(true);
    child<QToolButton>(d, "btnToggleMiniProfile")->click();
    EXPECT_FALSE(pane->isHidden());
    EXPECT_FALSE(pane->Rolled());

    // The hang-up button stands in for Call while a call is placed.
    d.btnCall->hide();
    d.btnHangUp->show();
    d.btnHangUp->click();
    EXPECT_FALSE(d.btnCall->isHidden());
    EXPECT_TRUE(d.btnHangUp->isHidden());

    // With false the action is checked and the button offers to turn Do not Disturb off; with true
    // it offers to turn it on.
    d.ShowDoNotDisturb(false);
    EXPECT_TRUE(child<QAction>(d, "actDoNotDisturb")->isChecked());
    EXPECT_EQ(child<QToolButton>(d, "btnDoNotDisturb")->toolTip(), "Turn Off Do not Disturb");
    d.ShowDoNotDisturb(true);
    EXPECT_EQ(child<QToolButton>(d, "btnDoNotDisturb")->toolTip(), "Turn On Do not Disturb");
}

TEST_F(DirectoryPals, TheMessageCenterButtonBlinksWhileTheIndicatorIsOn) {
    TfrmKAV2Main& f = loggedIn();
    f.ShowDirectory(true);
    TfrmDirectory& d = *f.FDirectory;
    auto* blinker = child<QTimer>(d, "timMCblinker");
    auto* mc = child<TsiFlatBtn>(d, "btnMC");
    const QImage on = child<TsiFlatBtn>(d, "btnMCon")->Glyph();
    const QImage off = child<TsiFlatBtn>(d, "btnMCOff")->Glyph();

    // The indicator starts a one-second blinker in the directory and sets the status bar's blink
    // at the same time.
    f.SetMessageIndicator(true);
    EXPECT_TRUE(blinker->isActive());
    EXPECT_EQ(blinker->interval(), 1000);
    EXPECT_TRUE(f.sbMain->BlinkMessage());
    // Each firing alternates the button between the on and off glyphs, starting with on.
    fire(blinker);
    EXPECT_EQ(mc->Glyph(), on);
    fire(blinker);
    EXPECT_EQ(mc->Glyph(), off);
    fire(blinker);

    // Clearing stops the timer and puts the off glyph back, even after an odd number of firings.
    f.ClearMessageIndicator();
    EXPECT_FALSE(blinker->isActive());
    EXPECT_FALSE(f.sbMain->BlinkMessage());
    EXPECT_EQ(mc->Glyph(), off);
    fire(blinker);
    EXPECT_EQ(mc->Glyph(), on); // the phase starts again from off
}

TEST_F(DirectoryPals, NetworkButtonsShowTheStatusAndStartTheNetworkOrAskForTheAccount) {
    TfrmDirectory& d = directory();
    auto* icq = child<QToolButton>(d, "btnEIMICQ");
    // The button takes its icon from hidden on, off and trying template buttons, so the icons are
    // compared by cache key.
    const qint64 on = child<QToolButton>(d, "btnEIMICQon")->icon().cacheKey();
    const qint64 off = child<QToolButton>(d, "btnEIMICQoff")->icon().cacheKey();
    const qint64 trying = child<QToolButton>(d, "btnEIMICQtrying")->icon().cacheKey();
    EXPECT_NE(trying, off);
    // Status 1 shows on, 2 shows trying and 3 shows off.
    d.ExternalIMStatus(1, 1);
    EXPECT_EQ(icq->icon().cacheKey(), on);
    d.ExternalIMStatus(1, 2);
    EXPECT_EQ(icq->icon().cacheKey(), trying);
    d.ExternalIMStatus(1, 3);
    EXPECT_EQ(icq->icon().cacheKey(), off);
    // A status for network 5 leaves the ICQ button showing on.
    d.ExternalIMStatus(5, 1);
    ConMan->OnExternalIMStatus(1, 1); // wired by the main window
    EXPECT_EQ(icq->icon().cacheKey(), on);

    // Without an account the options window opens at the network's tab.
    int tabShown = -1;
    // The handler runs once the options window is modal; it records the page it opened on and
    // cancels.
    kavio::test::whenModal<TfrmOptions>([&tabShown](TfrmOptions& options) {
        tabShown = options.pageUserInfo->currentIndex();
        options.btnCancel->click();
    });
    child<QToolButton>(d, "btnEIMAIM")->click();
    // Without an AIM name the click opens the options at tab 2 and turns nothing on; afterwards
    // the global page is back at 0.
    EXPECT_EQ(tabShown, 2);
    EXPECT_EQ(KAVIOglobal::OptionsNetworkPage, 0);
    EXPECT_FALSE(Settings->UseAIM);

    // With a name and password set, the click turns AIM on and starts network 2 in the engine.
    Settings->AIMName = "ally_a";
    Settings->AIMPassword = "secret";
    child<QToolButton>(d, "btnEIMAIM")->click();
    EXPECT_TRUE(Settings->UseAIM);
    EXPECT_EQ(KAVIOglobal::OptionsNetworkPage, 0);
    const auto starts = dwyco_script::calls("dwyco_eim_start");
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts.back().arg("network"), "2");
}

// The button goes by what it shows: a network that ended by itself while its flag stayed on (its
// login refused, say) is turned on again by one click, and one that shows on or trying is
// turned off.
TEST_F(DirectoryPals, OneClickTurnsOnANetworkThatShowsOffAndOffOneThatShowsOnOrTrying) {
    TfrmDirectory& d = directory();
    auto* aim = child<QToolButton>(d, "btnEIMAIM");
    Settings->AIMName = "ally_a";
    Settings->AIMPassword = "secret";
    // Counts the engine calls made for network 2, AIM, so each click can be checked for exactly
    // one start or one stop.
    const auto aimCalls = [](const char* name) {
        const auto all = dwyco_script::calls(name);
        return std::count_if(all.begin(), all.end(),
                             [](const auto& call) { return call.arg("network") == "2"; });
    };
    struct Case {
        const char* shown; // the network's last status, as the engine reported it
        int status;
        bool before; // the flag before the click
        bool after;
    };
    // Status 1 or 2 turns the network off whatever the flag says; status 0 turns it on, even when
    // the flag was already on.
    const Case cases[] = {{"Connected", 1, true, false},
                          {"Connecting", 2, true, false},
                          {"Connection lost", 2, true, false},
                          {"Login refused", 0, true, true},
                          {"Connection lost, no reconnect attempt left", 0, true, true},
                          {"Stopped", 0, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        Settings->UseAIM = c.before;
        // The status goes through the connection manager's callback, as an engine report would.
        ConMan->ExternalIMStatusCallback(DWYCO_EIM_AIM, c.shown, c.status);
        const auto starts = aimCalls("dwyco_eim_start");
        const auto stops = aimCalls("dwyco_eim_stop");
        aim->click();
        EXPECT_EQ(Settings->UseAIM, c.after);
        EXPECT_EQ(aimCalls("dwyco_eim_start"), starts + (c.after ? 1 : 0));
        EXPECT_EQ(aimCalls("dwyco_eim_stop"), stops + (c.after ? 0 : 1));
    }
}

TEST_F(DirectoryPals, SelectingAPalFillsTheMiniProfileAndItsPictureOpensTheFullProfile) {
    TfrmDirectory& d = directory();
    addPals();
    auto* nick = child<QLabel>(d, "lblNickName");
    auto* mini = child<QLabel>(d, "lblMini");
    focusRow(d, true, "Alice");
    // While the profile is fetched, the pane says "Retrieving..." and the profile button is
    // already enabled.
    EXPECT_EQ(mini->text(), "Retrieving...");
    EXPECT_TRUE(d.btnProfile->isEnabled());
    // runUntil runs the event loop until the scripted profile arrives and fills the labels.
    ASSERT_TRUE(runUntil([&] { return nick->text() == "Alice"; }));
    EXPECT_EQ(mini->text(), "No Picture");
    EXPECT_EQ(child<QLabel>(d, "lblLocation")->text(), "Berlin");
    EXPECT_EQ(child<QLabel>(d, "lblComment")->text(), "Looking for chess partners");
    EXPECT_EQ(child<QLabel>(d, "lblGender")->text(), "Female");
    EXPECT_EQ(child<QLabel>(d, "lblAge")->text(), "34");
    auto* picture = child<QLabel>(d, "imgCapture");
    EXPECT_FALSE(picture->pixmap().isNull());
    EXPECT_TRUE(mini->isHidden()); // the picture is not covered by its label

    // Clicking the picture opens a single profile viewer for the selected pal's id.
    QTest::mouseClick(picture, Qt::LeftButton);
    ASSERT_EQ(KAVIOWinMan::ProfileViewers().size(), 1u);
    EXPECT_EQ(KAVIOWinMan::ProfileViewers()[0]->FUid, AliceUid);

    // Clearing the selection empties the pane, brings the label back over the empty picture and
    // disables the button.
    pals(d, true)->clearSelection();
    EXPECT_EQ(nick->text(), "");
    EXPECT_TRUE(picture->pixmap().isNull());
    EXPECT_FALSE(mini->isHidden());
    EXPECT_FALSE(d.btnProfile->isEnabled());
}

TEST_F(DirectoryPals, PeerTextIsPlainAndAnAdultProfileIsBlockedInTheGeneralRating) {
    TfrmDirectory& d = directory();
    addPals();
    Settings->AdultRating = false;
    // Alice's scripted profile has a nickname with markup in it, and under the general rating it
    // is blocked.
    dwyco_script::setProfile(dwyco_script::uidFromHex(AliceUid), {"a", "txtNickName=<b>Alice</b>", "", "x"});
    focusRow(d, true, "Alice");
    auto* mini = child<QLabel>(d, "lblMini");
    ASSERT_TRUE(runUntil([&] { return mini->text() == "Blocked"; }));
    EXPECT_EQ(child<QLabel>(d, "lblNickName")->text(), "Adult Profile - blocked");
    EXPECT_TRUE(child<QLabel>(d, "imgCapture")->pixmap().isNull());

    Settings->AdultRating = true;
    // Selecting another pal and then Alice again fetches the profile once more under the new
    // rating.
    focusRow(d, false, "Bob");
    focusRow(d, true, "Alice");
    ASSERT_TRUE(runUntil([&] { return mini->text() == "No Picture"; }));
    EXPECT_EQ(child<QLabel>(d, "lblNickName")->text(), "<b>Alice</b>");
    // The label's plain-text format shows the markup literally instead of rendering it.
    EXPECT_EQ(child<QLabel>(d, "lblNickName")->textFormat(), Qt::PlainText);

    // A profile that is not there.
    focusRow(d, false, "Bob");
    ASSERT_TRUE(runUntil([&] { return child<QLabel>(d, "lblNickName")->text() == "No Profile Available!"; }));
}

TEST_F(DirectoryPals, TheMiniProfilePictureComesOnlyFromAFileOfTheClientFolder) {
    TfrmKAV2Main& f = loggedIn();
    f.ShowDirectory(true);
    TfrmDirectory& d = *f.FDirectory;
    addPals();
    focusRow(d, true, "Alice");
    auto* picture = child<QLabel>(d, "imgCapture");
    ASSERT_TRUE(runUntil([&] { return !picture->pixmap().isNull(); }));
    focusRow(d, false, "Bob");
    // Reselecting clears the picture, so the handler calls below start from an empty picture.
    focusRow(d, true, "Alice"); // waits again, the picture gone

    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    kavio::test::TempDir elsewhere;
    const std::string outside = elsewhere.file("picture.png");
    ASSERT_TRUE(image.save(QString::fromStdString(outside)));
    // A picture path outside the client folder is ignored, and the file is left where it is.
    f.ProfileHandler(true, "", outside, "g", "txtNickName=Alice", "", AliceUid);
    EXPECT_TRUE(picture->pixmap().isNull());
    EXPECT_TRUE(std::filesystem::exists(outside));

    const std::string inside = Settings->AppFolder + "picture.png";
    ASSERT_TRUE(image.save(QString::fromStdString(inside)));
    // A picture inside the client folder is shown and then deleted.
    f.ProfileHandler(true, "", inside, "g", "txtNickName=Alice", "", AliceUid);
    EXPECT_FALSE(picture->pixmap().isNull());
    EXPECT_FALSE(std::filesystem::exists(inside));
}

// The split between the pal lists stays where the user left it, start after start. A window
// manager frames the directory only once it is shown and places it again by its own frame: the
// stored edges being the frame's, each start shows the window a little taller than it settles.
TEST_F(DirectoryPals, ThePalListsSplitStaysPutOverManyStarts) {
    // The number of pixels each start adds to the stored bottom edge, standing for the frame the
    // window manager adds later.
    constexpr int kLaterFrame = 4;
    int wanted = 0;
    int settled = 0;
    for (int start = 0; start < 6; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        TfrmDirectory& d = directory();
        QSplitter* split = child<QSplitter>(d, "splPals");
        // On the first start the split is set to two thirds for the online list (for example 300
        // pixels gives 200 and 100), and the list's height and the window's height are recorded.
        if (start == 0) {
            const int both = split->sizes().value(0) + split->sizes().value(1);
            split->setSizes({both * 2 / 3, both - both * 2 / 3});
            wanted = pals(d, true)->height();
            settled = d.height();
        } else {
            // Framed, it is placed again by its own frame.
            d.resize(d.width(), settled);
            ASSERT_TRUE(runUntil([&] { return d.height() == settled; }));
            EXPECT_EQ(pals(d, true)->height(), wanted);
        }
        // Closing saves the placement and the split, and fresh settings stand for the next start.
        form().close();
        form_.reset();
        Settings = std::make_unique<TKAV2Settings>();
        Settings->FirstRun = false;
        // Placed by a borrowed frame at the next start, the window is shown this much taller.
        std::optional<FormPlacement::Rect> stored = FormPlacement::ReadSavedRect("frmDirectory");
        ASSERT_TRUE(stored);
        stored->Bottom += kLaterFrame;
        FormPlacement::WriteSavedPosition("frmDirectory", FormPlacement::FormState::Normal, *stored);
    }
    // After six starts the stored split height still equals the one set on the first start.
    EXPECT_EQ(KWIni::ReadInteger(Settings->IniFile, "Directory", "PalHeight", 0), wanted);
}

} // namespace
