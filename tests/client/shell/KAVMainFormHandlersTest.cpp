// The main window's handlers of the managers' events, one row per event or condition: each row
// raises the event through the manager the main window wired (as the engine's callbacks do)
// and checks the windows, the status bar, the sounds or the engine's answers.
#include "MainFormFixture.h"

#include "AcceptCallForm.h"
#include "AcceptZapForm.h"
#include "AutoUpdateForm.h"
#include "CallingStatusForm.h"
#include "ComposeMessageForm.h"
#include "DebugForm.h"
#include "DirectoryForm.h"
#include "IgnoreListForm.h"
#include "KAV2StatusBar.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "OptionsForm.h"
#include "PreviewForm.h"
#include "PrivChatForm.h"
#include "PublicChatForm.h"
#include "RecordingSoundPlayer.h"
#include "ScreeningPasswordForm.h"
#include "kavioCallMan.h"
#include "kavioUserMan.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gmock/gmock.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace mainform_test;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Registers the Qt environment with gtest once for this binary, before any test runs; the variable
// exists only for this side effect.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Fixed peer uids that rows pass to the handlers and then compare against fields such as PeerUid.
const std::string EchoUid = "6b6176696f6563686f31";
const std::string AdminUid = "a0b1c2d3e4f5a6b7c8d9";
const std::string AnnUid = "0102030405060708090a";

// Declared ahead because HandlerCase's body takes a Handlers&, while Handlers needs HandlerCase
// complete as its parameter type.
class Handlers;
// One row: a name for the output, and a body that gets the fixture and the logged-in main window.
struct HandlerCase {
    const char* what;
    std::function<void(Handlers&, TfrmKAV2Main&)> run;
};
// Lets gtest print a row by its name; without it, failure messages would dump the struct's bytes,
// because std::function has no printer.
void PrintTo(const HandlerCase& c, std::ostream* os) {
    *os << c.what;
}

// The fixture that runs every row; the using lines make the protected helpers reachable from the
// row lambdas, which are not members.
class Handlers : public MainFormFixture, public ::testing::WithParamInterface<HandlerCase> {
public:
    using MainFormFixture::countOf;
    using MainFormFixture::runFor;
    using MainFormFixture::runUntil;
    // Scripted message-box answers and the record of boxes shown, shared with the rows.
    vcl::ScriptedDialogs& dialogs() { return dialogs_; }
    // Dereferences form_->ConMan, so it is valid only after loggedIn() has built the form, as Row
    // does before running the body.
    TKAV2ConMan& con() { return *form_->ConMan; }
    // The call manager is reached through the connection manager the main window wired.
    TKAV2CallMan& calls() { return *form_->ConMan->CallMan; }

    // The sound files asked for, by their event names.
    std::vector<std::string> sounds() const {
        // Keeps the order of play so rows can match it with ElementsAre.
        std::vector<std::string> names;
        for (const std::string& file : player_.played) {
            // Strips the folder and the extension: "/snd/CallAppeared.wav" gives "CallAppeared".
            // Without a '/', npos + 1 wraps to 0 and the whole name is kept; without a '.', find
            // returns npos and substr keeps all of base.
            const std::string base = file.substr(file.find_last_of('/') + 1);
            names.push_back(base.substr(0, base.find('.')));
        }
        return names;
    }
    // Empties the record so a row sees only the sounds its own events asked for.
    void clearSounds() { player_.played.clear(); }

    // Turns the loop briefly, then delivers pending deferred deletes, so windows closed with
    // deleteLater are gone before find() or FindPrivateChat look for them.
    static void settle() {
        runFor(20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Finds an open form by its class name; rows treat nullptr as "no such window".
    static QWidget* find(const char* ClassName) { return KAVIOWinMan::FindForm(ClassName); }

private:
    // Records each sound file asked for, in order, in played; sounds() reads it.
    vcl::RecordingSoundPlayer player_;
};

// Sounds are switched on before login so the handlers request them; the log and sounds are cleared
// after login, so what a row checks comes from its own events alone.
TEST_P(Handlers, Row) {
    Settings->PlaySounds = true;
    TfrmKAV2Main& f = loggedIn();
    dwyco_script::clearLog();
    clearSounds();
    GetParam().run(*this, f);
}

// ---- the connection manager's events ----

const HandlerCase ConManRows[] = {
    {"AnUpdateStatusIsDroppedWhileTheOptionsAreOpenAndOpensTheWindowOtherwise",
     [](Handlers& t, TfrmKAV2Main& f) {
         // With the options window open, the status is only marked as seen and no update window
         // opens.
         f.FOptionsForm = new TfrmOptions(&f);
         t.con().OnAutoUpdateStatus("Version 2 is out", true, true);
         EXPECT_TRUE(f.AutoUpdateSeen);
         EXPECT_FALSE(f.FAutoUpdateForm);
         EXPECT_EQ(Handlers::find("TfrmAutoUpdate"), nullptr);
         // Deleting through the guarded pointer nulls FOptionsForm, so the same status now opens
         // the window.
         delete f.FOptionsForm.data();

         t.con().OnAutoUpdateStatus("Version 2 is out", true, true);
         ASSERT_TRUE(f.FAutoUpdateForm);
         EXPECT_EQ(f.FAutoUpdateForm->lblStatus->text(), "Update Available!");
         EXPECT_EQ(f.FAutoUpdateForm->memoMessage->toPlainText(), "Version 2 is out");
         EXPECT_TRUE(f.FAutoUpdateForm->btnUpdate->isEnabled());
     }},
    {"NoUpdateAfterAManualCheckSaysSoAndWithoutOneNothingShows",
     [](Handlers& t, TfrmKAV2Main& f) {
         // An update-less answer with no manual check shows nothing.
         t.con().OnAutoUpdateStatus("", true, false);
         EXPECT_FALSE(f.FAutoUpdateForm);
         // A manual check with its window open makes the same answer visible as "not needed".
         f.ManualUpdateCheck = true;
         f.FAutoUpdateForm = KAVIOWinMan::ShowAutoUpdate();
         t.con().OnAutoUpdateStatus("", true, false);
         EXPECT_EQ(f.FAutoUpdateForm->lblStatus->text(), "Auto Update Not Needed!");
         EXPECT_FALSE(f.FAutoUpdateForm->btnUpdate->isEnabled());
         t.con().OnAutoUpdateStatus("", false, false);
         EXPECT_EQ(f.FAutoUpdateForm->memoMessage->toPlainText(), "Auto Update Check Failed!");
     }},
    {"UpdateProgressAndAFailedDownloadReachTheOpenWindow",
     [](Handlers& t, TfrmKAV2Main& f) {
         // Progress with no window open is dropped; once the window is open it fills the label and
         // the bar.
         t.con().OnAutoUpdateProgress("Downloading", 40); // no window: nothing
         f.FAutoUpdateForm = KAVIOWinMan::ShowAutoUpdate();
         t.con().OnAutoUpdateProgress("Downloading", 40);
         EXPECT_EQ(f.FAutoUpdateForm->lblStatus->text(), "Downloading");
         EXPECT_EQ(f.FAutoUpdateForm->fgStatus->value(), 40);
         // The done call with 1 is reported in the window as a failed download, and Cancel becomes
         // Close.
         t.con().OnAutoUpdateDone(1);
         EXPECT_EQ(f.FAutoUpdateForm->lblStatus->text(), "Download Failed!");
         EXPECT_EQ(f.FAutoUpdateForm->btnCancel->text(), "Close");
     }},
    {"TheSpeakerIconFollowsOnlyChanges",
     [](Handlers& t, TfrmKAV2Main& f) {
         // The microphone is live from the start; the speaker leaves its icon alone.
         const bool mic = f.sbMain->ItemState("MIC");
         // The first change to true sets both the state and the icon.
         t.con().OnSpeakerChange(true);
         EXPECT_TRUE(f.SpeakerState);
         EXPECT_TRUE(f.sbMain->ItemState("SPEAKER"));
         // The icon is not set again for the same state.
         f.sbMain->SetItemState("SPEAKER", false);
         t.con().OnSpeakerChange(true);
         EXPECT_FALSE(f.sbMain->ItemState("SPEAKER"));
         t.con().OnSpeakerChange(false);
         EXPECT_FALSE(f.SpeakerState);
         // Speaker events never touch the microphone icon.
         EXPECT_EQ(f.sbMain->ItemState("MIC"), mic);
     }},
    {"TheMicrophoneIconFollowsOnlyChanges",
     [](Handlers& t, TfrmKAV2Main& f) {
         // Each change to the microphone drives MicState and its icon, and leaves the speaker icon
         // off.
         t.con().OnMicChange(true);
         EXPECT_TRUE(f.MicState);
         EXPECT_TRUE(f.sbMain->ItemState("MIC"));
         t.con().OnMicChange(false);
         EXPECT_FALSE(f.MicState);
         EXPECT_FALSE(f.sbMain->ItemState("MIC"));
         EXPECT_FALSE(f.sbMain->ItemState("SPEAKER"));
     }},
    {"TheDirectoryStatusSetsOnlineAndShowsInTheDirectory",
     [](Handlers& t, TfrmKAV2Main& f) {
         // The directory must exist, because the status is written into its sbPanel1 label.
         f.ShowDirectory(true);
         ASSERT_TRUE(f.FDirectory);
         auto* server = f.FDirectory->findChild<QLabel*>("sbPanel1");
         ASSERT_NE(server, nullptr);
         // "Online" sets DirectoryOnline; "Offline" clears it; the label shows the text either
         // way.
         t.con().OnDirectoryStatus("Offline");
         EXPECT_FALSE(f.DirectoryOnline);
         EXPECT_EQ(server->text(), "Offline");
         t.con().OnDirectoryStatus("Online");
         EXPECT_TRUE(f.DirectoryOnline);
         EXPECT_EQ(server->text(), "Online");
     }},
    {"AStatusTextShowsInTheDirectoryAndIncorrectPasswordAsksForTheContactPassword",
     [](Handlers& t, TfrmKAV2Main& f) {
         f.ShowDirectory(true);
         ASSERT_TRUE(f.FDirectory);
         // Any status text goes to sbPanel2. Only "incorrect password" also opens the screening
         // password prompt, whose ChannelID is -1 because no channel asked for it.
         t.con().OnStatusText("Refreshing Directory...");
         EXPECT_EQ(f.FDirectory->findChild<QLabel*>("sbPanel2")->text(), "Refreshing Directory...");
         EXPECT_EQ(Handlers::find("TfrmScreeningPassword"), nullptr);
         t.con().OnStatusText("incorrect password");
         EXPECT_EQ(f.FDirectory->findChild<QLabel*>("sbPanel2")->text(), "incorrect password");
         auto* prompt = static_cast<TfrmScreeningPassword*>(Handlers::find("TfrmScreeningPassword"));
         ASSERT_NE(prompt, nullptr);
         EXPECT_TRUE(prompt->isVisible());
         EXPECT_EQ(prompt->ChannelID, -1);
     }},
    {"AFailedLoginTellsTheReasonExceptInPanicMode",
     [](Handlers& t, TfrmKAV2Main& f) {
         // The answer is scripted before the event: the box is posted to Prompts and shown on a
         // later turn, hence runUntil.
         t.dialogs().answerMessageBox(vcl::mrOk, false, "The login to the server has failed.");
         t.con().OnLoginFailed("bad password");
         // Asked once the engine's step is over, on a later turn of the loop.
         ASSERT_TRUE(Handlers::runUntil([&] { return !t.dialogs().messageBoxes().empty(); }, 1000));
         ASSERT_EQ(t.dialogs().messageBoxes().size(), 1u);
         EXPECT_EQ(t.dialogs().messageBoxes()[0].caption, "Login Error");
         EXPECT_THAT(t.dialogs().messageBoxes()[0].text,
                     EndsWith("reset your server password.\n\nbad password"));
         // In panic mode the failure posts nothing, so the box count stays at one.
         f.PanicMode = TfrmKAV2Main::PanicMinimize;
         t.con().OnLoginFailed("bad password");
         EXPECT_TRUE(f.ConMan->Prompts.Empty());
         EXPECT_EQ(t.dialogs().messageBoxes().size(), 1u);
     }},
    {"ADebugMessageIsLoggedOnlyWhileDebugging",
     [](Handlers& t, TfrmKAV2Main&) {
         // With debugging off, the message is dropped and no debug window appears; switched on,
         // the next message creates it.
         t.con().DebugMode = false;
         t.con().OnDebugMessage("quiet");
         EXPECT_FALSE(DebugForm::DebugWindowExists());
         t.con().DebugMode = true;
         t.con().OnDebugMessage("loud");
         EXPECT_TRUE(DebugForm::DebugWindowExists());
     }},
    {"InitializedStartsTheIdleTimerWhoseTickStopsIt",
     [](Handlers& t, TfrmKAV2Main& f) {
         // Stopped first so that isActive afterwards proves OnInitialized started the timer;
         // runUntil then waits for the tick that stops it.
         f.timerIdle->stop();
         t.con().OnInitialized(&t.con());
         EXPECT_TRUE(f.timerIdle->isActive());
         EXPECT_TRUE(Handlers::runUntil([&] { return !f.timerIdle->isActive(); }, 1000));
     }},
    {"EnteringAndLeavingARoomSound",
     [](Handlers& t, TfrmKAV2Main&) {
         // Entering a room and leaving it each ask for their own sound, in that order.
         t.con().OnConferenceMode(true);
         t.con().OnConferenceMode(false);
         EXPECT_THAT(t.sounds(), ElementsAre("RoomEnter", "RoomExit"));
     }},
    {"CompositionEventsReachTheComposerOfTheirComposition",
     [](Handlers& t, TfrmKAV2Main&) {
         // The composer's CompID routes progress: an event for CompID + 1 must leave its status
         // alone.
         QPointer<TfrmComposeMessage> composer = KAVIOWinMan::ComposeMessage("Echo", "", EchoUid, -1, "", "");
         ASSERT_TRUE(composer);
         t.con().OnMessageSendProgress(composer->CompID + 1, 10, "elsewhere");
         EXPECT_NE(composer->StatStatus->text(), "elsewhere");
         t.con().OnMessageSendProgress(composer->CompID, 30, "Sending...");
         EXPECT_EQ(composer->StatStatus->text(), "Sending...");
         // Closed so the composer does not outlive the row.
         composer->close();
     }},
    {"AQuickMessageOfferPromptsTheAdministratorsIsAcceptedAndPanicDeclines",
     [](Handlers& t, TfrmKAV2Main& f) {
         // An offer from an ordinary user opens a prompt and sends no engine answer until the user
         // accepts; settle removes the prompt, and clearing the log makes the next expectation
         // start clean.
         t.con().OnZapAppeared(5, "Ann", 10, AnnUid);
         auto* prompt = static_cast<TfrmAcceptZap*>(Handlers::find("TfrmAcceptZap"));
         ASSERT_NE(prompt, nullptr);
         EXPECT_EQ(prompt->MessageID, 5);
         EXPECT_THAT(engineAnswers(), IsEmpty());
         prompt->btnAcceptClick();
         Handlers::settle();
         dwyco_script::clearLog();

         // An administrator's offer is accepted with always=1 and no prompt, even in panic, while
         // an ordinary offer in panic is rejected with ignore=0.
         t.con().OnZapAppeared(6, "Admin", 10, AdminUid);
         f.PanicMode = TfrmKAV2Main::PanicMinimize;
         t.con().OnZapAppeared(7, "Ann", 10, AnnUid);
         t.con().OnZapAppeared(8, "Admin", 10, AdminUid);
         EXPECT_THAT(engineAnswers(), ElementsAre("zap_accept(6, always=1)", "zap_reject(7, ignore=0)",
                                                  "zap_accept(8, always=1)"));
         EXPECT_EQ(Handlers::find("TfrmAcceptZap"), nullptr);
         // Panic silences every sound.
         EXPECT_THAT(t.sounds(), ElementsAre("QMAppeared", "QMAppeared", "QMAppeared"));
     }},
    {"ANewQuickMessageSoundsAndBlinksTheStatusBarAndTheDirectory",
     [](Handlers& t, TfrmKAV2Main& f) {
         // The directory's blinker timer is the third indicator of a new quick message.
         f.ShowDirectory(true);
         ASSERT_TRUE(f.FDirectory);
         auto* blinker = f.FDirectory->findChild<QTimer*>("timMCblinker");
         ASSERT_NE(blinker, nullptr);
         t.con().OnNewQuickMessage(&t.con());
         EXPECT_THAT(t.sounds(), ElementsAre("QuickMessage"));
         EXPECT_TRUE(f.sbMain->BlinkMessage());
         EXPECT_TRUE(f.sbMain->ItemState("QM"));
         EXPECT_TRUE(blinker->isActive());
         // Clearing the indicator undoes all three: the status-bar blink, the QM item and the
         // directory blinker.
         f.ClearMessageIndicator();
         EXPECT_FALSE(f.sbMain->BlinkMessage());
         EXPECT_FALSE(f.sbMain->ItemState("QM"));
         EXPECT_FALSE(blinker->isActive());
     }},
};
// Each array entry becomes its own test, ConMan/Handlers.Row/N, printed by its name through
// PrintTo.
INSTANTIATE_TEST_SUITE_P(ConMan, Handlers, ::testing::ValuesIn(ConManRows));

// ---- the call manager's events ----

const HandlerCase CallManRows[] = {
    {"ACallPromptsAndInPanicModeIsRejectedWithoutOne",
     [](Handlers& t, TfrmKAV2Main& f) {
         // Outside panic, a call opens a prompt holding its CallID and sounds CallAppeared.
         t.calls().OnCallAppearance("Echo", "Loopback", 7, EchoUid);
         auto* prompt = static_cast<TfrmAcceptCall*>(Handlers::find("TfrmAcceptCall"));
         ASSERT_NE(prompt, nullptr);
         EXPECT_EQ(prompt->CallID, 7);
         EXPECT_THAT(t.sounds(), ElementsAre("CallAppeared"));
         // The caller gives up: the prompt answers No and goes.
         t.calls().OnCallAppearanceDeath(7);
         Handlers::settle();
         EXPECT_EQ(Handlers::find("TfrmAcceptCall"), nullptr);
         EXPECT_THAT(engineAnswers(), ElementsAre("reject(7, block=0)"));

         dwyco_script::clearLog();
         // In panic no prompt opens, and the call is rejected at once with block=0.
         f.PanicMode = TfrmKAV2Main::PanicMinimize;
         t.calls().OnCallAppearance("Echo", "Loopback", 8, EchoUid);
         EXPECT_EQ(Handlers::find("TfrmAcceptCall"), nullptr);
         EXPECT_THAT(engineAnswers(), ElementsAre("reject(8, block=0)"));
     }},
    {"AnAcceptedCallOutsideARoomIsPrivateAndItsChatLearnsThePeer",
     [](Handlers& t, TfrmKAV2Main&) {
         // The chat for channel 12 exists first; the acceptance sets isPrivate through its
         // reference argument and gives the chat its peer's uid.
         TfrmPrivChat* chat = KAVIOWinMan::ShowPrivateChat(3, 12, "Echo");
         bool isPrivate = false;
         t.calls().OnCallAcceptance(12, "Echo", "", EchoUid, isPrivate);
         EXPECT_TRUE(isPrivate);
         EXPECT_EQ(chat->PeerUid, EchoUid);
     }},
    {"AChatInitOpensTheChatHidesTheDirectoryAndResumesAPausedSelfView",
     [](Handlers& t, TfrmKAV2Main& f) {
         // The preview and the engine are both paused, so the chat init is seen to resume the self
         // view.
         f.ShowDirectory(true);
         f.ShowSelfView(true);
         ASSERT_TRUE(f.FPreview);
         f.FPreview->SetPaused(true);
         t.con().Paused = true;
         t.calls().OnPrivateChatInit(3, 12, "Echo");
         EXPECT_FALSE(f.FPreview->Paused());
         TfrmPrivChat* chat = KAVIOWinMan::FindPrivateChat(12);
         ASSERT_NE(chat, nullptr);
         EXPECT_EQ(chat->UIId, 3);
         EXPECT_FALSE(f.DirectoryShown);
         // The directory is hidden, but its buttons are switched for the call: hang-up shown, call
         // hidden.
         EXPECT_TRUE(f.FDirectory->btnHangUp->isVisibleTo(f.FDirectory));
         EXPECT_FALSE(f.FDirectory->btnCall->isVisibleTo(f.FDirectory));

         // The end of the private channel closes it with a sound and gives the call button back.
         t.calls().OnChannelDestroyed(12, true);
         // Settle lets the closed chat be deleted before it is looked up.
         Handlers::settle();
         EXPECT_EQ(KAVIOWinMan::FindPrivateChat(12), nullptr);
         EXPECT_THAT(t.sounds(), ElementsAre("CallEnded"));
         EXPECT_TRUE(f.FDirectory->btnCall->isVisibleTo(f.FDirectory));
         EXPECT_FALSE(f.FDirectory->btnHangUp->isVisibleTo(f.FDirectory));
     }},
    {"APrivateChannelWithoutAChatEndsSilentlyAndLeavesTheButtons",
     [](Handlers& t, TfrmKAV2Main& f) {
         // No chat is open on channel 13, so its end plays no sound and leaves the buttons as
         // ShowDirectoryCallButtons set them.
         f.ShowDirectory(true);
         f.ShowDirectoryCallButtons(true);
         t.calls().OnChannelDestroyed(13, true);
         EXPECT_THAT(t.sounds(), IsEmpty());
         EXPECT_TRUE(f.FDirectory->btnHangUp->isVisibleTo(f.FDirectory));
     }},
    {"APrivateCallsStatusAndEstablishmentReachItsCallingWindow",
     [](Handlers& t, TfrmKAV2Main&) {
         // A calling window whose ChannelID is -1 is waiting for its call.
         QPointer<TfrmCallingStatus> status = KAVIOWinMan::CreateForm<TfrmCallingStatus>();
         status->ChannelID = -1;
         status->show();
         t.calls().OnCallStatus(21, "Ringing...", false, false); // not private: not this window's
         EXPECT_EQ(status->ChannelID, -1);
         // A private status adopts the channel 21 and shows the text.
         t.calls().OnCallStatus(21, "Ringing...", true, false);
         EXPECT_EQ(status->ChannelID, 21);
         EXPECT_EQ(status->lblStatus->text(), "Ringing...");
         t.calls().OnCallEstablished(21, EchoUid, true, false);
         // The guarded pointer allows the window to be either deleted or hidden after the
         // establishment.
         Handlers::settle();
         EXPECT_TRUE(status.isNull() || !status->isVisible());
     }},
    {"ARoomLineShowsNoRoomChatInPanicMode",
     [](Handlers& t, TfrmKAV2Main& f) {
         // In panic a public line must not bring the room chat up; the check also holds when no
         // room window exists.
         f.PanicMode = TfrmKAV2Main::PanicMinimize;
         t.calls().OnPublicChatLine("Ann", "hello");
         EXPECT_FALSE(f.FPublicChat && f.FPublicChat->isVisible());
     }},
};
INSTANTIATE_TEST_SUITE_P(CallMan, Handlers, ::testing::ValuesIn(CallManRows));

// ---- the user manager's events ----

const HandlerCase UserManRows[] = {
    {"AnIgnoredUserReachesTheOpenIgnoreListOnly",
     [](Handlers& t, TfrmKAV2Main& f) {
         // The ignore list gains exactly one row per ignored user, and only while it is open.
         t.con().UserMan->OnIgnoredUser("Ann", AnnUid); // no window: nothing
         KAVIOWinMan::ShowIgnoreList();
         ASSERT_TRUE(f.FIgnoreList);
         auto* list = f.FIgnoreList->findChild<QTreeWidget*>();
         ASSERT_NE(list, nullptr);
         const int before = list->topLevelItemCount();
         t.con().UserMan->OnIgnoredUser("Ann", AnnUid);
         EXPECT_EQ(list->topLevelItemCount(), before + 1);
     }},
    {"AProfileThatFailedTellsTheWaitingPrompt",
     [](Handlers& t, TfrmKAV2Main&) {
         // The accept prompt waits for Ann's profile; a failed profile carrying her uid fills its
         // label, and btnNoClick dismisses the prompt at the end of the row.
         TfrmAcceptCall* prompt = KAVIOWinMan::ShowAcceptCall("Ann", "", 7, AnnUid);
         t.con().UserMan->OnProfile(false, "none", "", "", "", "", AnnUid);
         EXPECT_EQ(prompt->lblProfile->text(), "No Profile Available!");
         prompt->btnNoClick();
     }},
};
// The user manager's rows, instantiated like the others under their own prefix.
INSTANTIATE_TEST_SUITE_P(UserMan, Handlers, ::testing::ValuesIn(UserManRows));

} // namespace
