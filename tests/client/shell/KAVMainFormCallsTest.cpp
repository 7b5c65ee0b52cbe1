// Calls placed by the user, driven by the stand-in engine's statuses through the real main
// window: the calling-status window, the contact-password prompt and the direct connect window.
#include "MainFormFixture.h"

#include "CallingStatusForm.h"
#include "ComposeMessageForm.h"
#include "DirectConnectForm.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "KavioVideoMan.h"
#include "ScreeningPasswordForm.h"
#include "VideoWindowForm.h"
#include "kavioCallMan.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>

using namespace mainform_test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

const std::string AliceUid = "6b6176696f616c696365"; // online, nobody answers
const std::string BobUid = "6b6176696f626f623030";   // offline
const std::string DanaUid = "6b6b84a36cf51c9360a2";  // answers with her contact password only
const std::string DanaPassword = "open sesame";

class MainFormCalls : public MainFormFixture {
protected:
    // Starts the main window and waits until the login_result callback has been recorded.
    // EXPECT_TRUE is used rather than ASSERT_TRUE because gtest's fatal assertions cannot appear
    // in a function that returns a value, so a timeout marks the test failed but still hands back
    // the form.
    TfrmKAV2Main& loggedIn() {
        TfrmKAV2Main& f = started();
        EXPECT_TRUE(runUntil([] { return callbackSeen("login_result"); }));
        return f;
    }
    // Adds a directory entry for Dana with a loopback host and a contact password. Every test that
    // uses it calls it before loggedIn(), so the entry already exists when the main window starts.
    static void addDana() {
        dwyco_script::DirectoryUser dana;
        dana.uid = dwyco_script::uidFromHex(DanaUid);
        dana.name = "Dana";
        dana.location = "Oslo";
        dana.host = "127.0.0.1:6790";
        dana.loopback = true;
        dana.password = DanaPassword;
        dwyco_script::addDirectoryUser(dana);
    }
    // Returns null while no password prompt is open. The static_cast relies on the lookup by class
    // name returning a form of exactly that type.
    static TfrmScreeningPassword* prompt() {
        return static_cast<TfrmScreeningPassword*>(KAVIOWinMan::FindForm("TfrmScreeningPassword"));
    }
    // Returns a fresh copy of the recorded connect calls in the order they were made, so tests
    // call it again after each action to see new entries.
    static std::vector<dwyco_script::Call> connects() { return dwyco_script::calls("dwyco_connect_all"); }
    // The static_cast assumes the connection manager's video manager is a TKAV2VideoMan. The
    // lookup returns null when no window is bound to that channel.
    static TfrmVideoWindow* videoWindowOf(TfrmKAV2Main& f, int ChanId) {
        auto* man = static_cast<TKAV2VideoMan*>(f.ConMan->VideoMan.get());
        return man->FindVideoWindow(TKAV2VideoMan::fmChannel, ChanId);
    }
};

TEST_F(MainFormCalls, ARingingCallMovesTheBarAndCancelDestroysItsChannel) {
    loggedIn();
    // The last argument is the contact password, empty here. The connect is recorded at once,
    // which is why its count is checked without waiting.
    KAVIOWinMan::CallUser("Alice", "Berlin", AliceUid, "127.0.0.1:6781", "");
    QPointer<TfrmCallingStatus> status = KAVIOWinMan::FindCallingStatusByUid(AliceUid);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->lblAction->text(), "Placing a call to: Alice");
    ASSERT_EQ(connects().size(), 1u);
    EXPECT_EQ(connects()[0].arg("uids[0]"), AliceUid);
    EXPECT_EQ(connects()[0].arg("hosts[0]"), "127.0.0.1:6781");

    // A channel is assigned by the time "Ringing..." shows, and it can be looked up both by uid
    // and by channel.
    ASSERT_TRUE(runUntil([&] { return status->lblStatus->text() == "Ringing..."; }));
    EXPECT_NE(status->ChannelID, -1);
    EXPECT_EQ(KAVIOWinMan::FindCallingStatusByChannel(status->ChannelID), status.data());
    EXPECT_TRUE(status->tbWaiting->isVisible());
    // The progress bar is advanced by the waiting timer, so its value only rises after the event
    // loop has run.
    EXPECT_TRUE(runUntil([&] { return status->tbWaiting->value() > 0; }));
    EXPECT_FALSE(status->btnQM->isEnabled());

    // Calling the same user again reuses the window.
    const int channel = status->ChannelID;
    // A repeated call to the same uid drops the old channel ID to -1 straight away. A different
    // channel ID then arrives from the new attempt.
    KAVIOWinMan::CallUser("Alice", "Berlin", AliceUid, "127.0.0.1:6781", "");
    EXPECT_EQ(KAVIOWinMan::FindCallingStatusByUid(AliceUid), status.data());
    EXPECT_EQ(status->ChannelID, -1);
    ASSERT_TRUE(runUntil([&] { return status->ChannelID != -1 && status->ChannelID != channel; }));

    // Cancel destroys exactly one channel, the current one, as checked against status->ChannelID.
    // The window deletes itself later, so posted DeferredDelete events are flushed before the
    // QPointer is checked.
    QTest::mouseClick(status->btnCancel, Qt::LeftButton);
    const auto destroys = dwyco_script::calls("dwyco_destroy_channel");
    ASSERT_EQ(destroys.size(), 1u);
    EXPECT_EQ(destroys[0].arg("chan_id"), std::to_string(status->ChannelID));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(status.isNull());
}

TEST_F(MainFormCalls, AnOfflineUserEndsInTheFinalStateAndLeaveMessageOpensAComposer) {
    TfrmKAV2Main& f = loggedIn();
    KAVIOWinMan::CallUser("Bob", "Lisbon", BobUid, "127.0.0.1:6782", "");
    QPointer<TfrmCallingStatus> status = KAVIOWinMan::FindCallingStatusByUid(BobUid);
    ASSERT_TRUE(status);
    // Redial becoming enabled marks the final "not online" state. At that point the bar is hidden,
    // its timer is stopped and Cancel reads "Close".
    ASSERT_TRUE(runUntil([&] { return status->btnRedial->isEnabled(); }));
    EXPECT_EQ(status->lblStatus->text(), "Unable to connect: the user is not online");
    EXPECT_TRUE(status->btnQM->isEnabled());
    EXPECT_FALSE(status->tbWaiting->isVisible());
    EXPECT_FALSE(status->timerWaiting->isActive());
    EXPECT_EQ(status->btnCancel->text(), "Close");

    // Redial goes back to waiting; Redial stays enabled and Close keeps its caption.
    QTest::mouseClick(status->btnRedial, Qt::LeftButton);
    // Redial sends a second connect synchronously and returns to the waiting look at once. The
    // attempt again ends with leave-message enabled.
    EXPECT_EQ(connects().size(), 2u);
    EXPECT_FALSE(status->btnQM->isEnabled());
    EXPECT_TRUE(status->btnRedial->isEnabled());
    EXPECT_TRUE(status->tbWaiting->isVisible());
    EXPECT_EQ(status->lblStatus->text(), "Connecting...");
    EXPECT_EQ(status->btnCancel->text(), "Close");
    ASSERT_TRUE(runUntil([&] { return status->btnQM->isEnabled(); }));

    // Leave-message opens exactly one composer addressed to Bob with SpecialType -1. It also
    // closes the status window without destroying any channel.
    QTest::mouseClick(status->btnQM, Qt::LeftButton);
    ASSERT_EQ(f.FComposers.size(), 1u);
    EXPECT_EQ(f.FComposers[0]->RecipientUID, BobUid);
    EXPECT_EQ(f.FComposers[0]->SpecialType, -1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(status.isNull());
    EXPECT_TRUE(dwyco_script::calls("dwyco_destroy_channel").empty());
    // The composer is closed so it does not outlive the test.
    f.FComposers[0]->close();
}

TEST_F(MainFormCalls, AContactPasswordIsAskedForAndTheRetryIsEstablishedWithVideo) {
    addDana();
    TfrmKAV2Main& f = loggedIn();
    // Debug is switched on both in the settings and in the connection manager, so the password
    // scan below runs with debug output enabled.
    Settings->Debug = true;
    f.ConMan->DebugMode = true;
    KAVIOWinMan::CallUser("Dana", "Oslo", DanaUid, "127.0.0.1:6790", "");
    QPointer<TfrmCallingStatus> status = KAVIOWinMan::FindCallingStatusByUid(DanaUid);
    ASSERT_TRUE(status);
    ASSERT_TRUE(runUntil([] { return prompt() != nullptr; }));
    // The first refusal is only explained: the bar keeps moving.
    EXPECT_EQ(status->lblStatus->text(), "This user requires a password to contact them.");
    EXPECT_TRUE(status->PasswordNoteShown);
    EXPECT_TRUE(status->timerWaiting->isActive());
    EXPECT_FALSE(status->btnRedial->isEnabled());
    QPointer<TfrmScreeningPassword> ask = prompt();
    EXPECT_EQ(ask->ChannelID, status->ChannelID);
    EXPECT_TRUE(ask->isVisible());
    // The first attempt goes out with an empty password, and the refusal opens the prompt for the
    // same channel.
    EXPECT_EQ(connects()[0].arg("password"), "");

    // Types into whichever edit the mask checkbox currently selects, so the test works in both
    // states.
    QLineEdit* edit = ask->chkMask->isChecked() ? ask->txtPassword : ask->txtPasswordEdit;
    QTest::keyClicks(edit, QString::fromStdString(DanaPassword));
    // Return submits the prompt, which deletes itself and retries the connect with the typed
    // password. The recorded argument reads "(set)" rather than the password itself, while the
    // status window keeps the real value for later retries.
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ask.isNull());
    ASSERT_EQ(connects().size(), 2u);
    EXPECT_EQ(connects()[1].arg("password"), "(set)");
    EXPECT_EQ(status->ContactPassword, DanaPassword);

    // Established: the status window closes and the call's video window shows.
    ASSERT_TRUE(runUntil([] { return callbackSeen("call_established"); }));
    // The established channel is parsed from the recorded callback's chan_id argument, then used
    // to find the video window.
    const int channel = std::stoi(dwyco_script::calls("call_established")[0].arg("chan_id"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(status.isNull());
    EXPECT_NE(videoWindowOf(f, channel), nullptr);

    // The password shows nowhere: no label, status line or log.
    for (QWidget* w : QApplication::allWidgets()) {
        QString shown;
        if (auto* label = qobject_cast<QLabel*>(w))
            shown = label->text();
        else if (auto* line = qobject_cast<QLineEdit*>(w); line && line->echoMode() == QLineEdit::Normal)
            shown = line->text();
        else if (auto* text = qobject_cast<QPlainTextEdit*>(w))
            shown = text->toPlainText();
        EXPECT_THAT(shown.toStdString(), Not(HasSubstr(DanaPassword))) << w->objectName().toStdString();
    }
    // Hangs up so the established call does not carry over into the next test.
    f.ConMan->CallMan->HangupAllCalls();
}

TEST_F(MainFormCalls, AWrongContactPasswordIsFinalAndAsksAgain) {
    addDana();
    loggedIn();
    // Starts with a wrong password. The first prompt is closed and flushed, then a second wrong
    // password is retried on the same channel.
    KAVIOWinMan::CallUser("Dana", "Oslo", DanaUid, "127.0.0.1:6790", "wrong");
    QPointer<TfrmCallingStatus> status = KAVIOWinMan::FindCallingStatusByUid(DanaUid);
    ASSERT_TRUE(runUntil([] { return prompt() != nullptr; }));
    prompt()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    KAVIOWinMan::RetryCallWithPassword(status->ChannelID, "still wrong");
    ASSERT_TRUE(runUntil([] { return prompt() != nullptr; }));
    // After the retry fails, the status window is in its final state: "incorrect password", Redial
    // enabled and Cancel captioned "Close". A new prompt is opened as well.
    EXPECT_EQ(status->lblStatus->text(), "incorrect password");
    EXPECT_TRUE(status->btnRedial->isEnabled());
    EXPECT_EQ(status->btnCancel->text(), "Close");
    prompt()->close();
    status->close();
}

TEST_F(MainFormCalls, CancelInThePasswordPromptClosesTheStatusWithoutDestroyingTheChannel) {
    addDana();
    loggedIn();
    KAVIOWinMan::CallUser("Dana", "Oslo", DanaUid, "127.0.0.1:6790", "");
    QPointer<TfrmCallingStatus> status = KAVIOWinMan::FindCallingStatusByUid(DanaUid);
    ASSERT_TRUE(runUntil([] { return prompt() != nullptr; }));
    QPointer<TfrmScreeningPassword> ask = prompt();
    // Escape in the prompt removes both the prompt and the status window. No channel is destroyed
    // and no further connect is sent.
    QTest::keyClick(ask, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ask.isNull());
    EXPECT_TRUE(status.isNull());
    EXPECT_TRUE(dwyco_script::calls("dwyco_destroy_channel").empty());
    EXPECT_EQ(connects().size(), 1u);
}

TEST_F(MainFormCalls, DirectConnectWithNoAddressCallsEchoAndClosesWhenEstablished) {
    TfrmKAV2Main& f = loggedIn();
    DirectConnectForm::ShowDirectConnect();
    QPointer<TfrmDirectConnect> window = DirectConnectForm::DirectConnect();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    QTest::mouseClick(window->btnConnect, Qt::LeftButton);
    EXPECT_EQ(window->txtIPHostname->text(), "127.0.0.1");
    EXPECT_FALSE(window->btnConnect->isEnabled());
    EXPECT_TRUE(window->btnStop->isEnabled());
    ASSERT_EQ(connects().size(), 1u);
    EXPECT_EQ(connects()[0].arg("hosts[0]"), "127.0.0.1");
    EXPECT_EQ(connects()[0].arg("uids[0]"), std::string(20, '0'));

    // The window deletes itself when the call is established, so each poll flushes DeferredDelete
    // events before checking the QPointer.
    ASSERT_TRUE(runUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    }));
    ASSERT_TRUE(callbackSeen("call_established"));
    EXPECT_EQ(DirectConnectForm::DirectConnect(), nullptr);
    const int channel = std::stoi(dwyco_script::calls("call_established")[0].arg("chan_id"));
    EXPECT_NE(videoWindowOf(f, channel), nullptr);
    f.ConMan->CallMan->HangupAllCalls();
}

TEST_F(MainFormCalls, DirectConnectReopenedKeepsItsEntriesAndStopEndsEveryCall) {
    loggedIn();
    DirectConnectForm::ShowDirectConnect();
    QPointer<TfrmDirectConnect> window = DirectConnectForm::DirectConnect();
    ASSERT_TRUE(window);
    window->txtIPHostname->setText("192.0.2.7");
    window->txtPassword->setText("door");
    window->editStatus->setText("Connecting...");
    // Showing the form again reuses the open window, keeps the address and password, and clears
    // the status line.
    DirectConnectForm::ShowDirectConnect();
    EXPECT_EQ(DirectConnectForm::DirectConnect(), window.data());
    EXPECT_EQ(window->txtIPHostname->text(), "192.0.2.7");
    EXPECT_EQ(window->txtPassword->text(), "door");
    EXPECT_EQ(window->editStatus->text(), "");

    // "Ringing..." leaves the call running but gives Connect back.
    QTest::mouseClick(window->btnConnect, Qt::LeftButton);
    // "Ringing..." gives Connect back and disables Stop, although the call keeps running.
    window->SetStatus("Ringing...");
    EXPECT_EQ(window->editStatus->text(), "Ringing...");
    EXPECT_TRUE(window->btnConnect->isEnabled());
    EXPECT_FALSE(window->btnStop->isEnabled());

    // Enter anywhere connects, also during an attempt; Stop hangs up every call.
    QTest::keyClick(window->btnClose, Qt::Key_Return);
    QTest::keyClick(window->txtPassword, Qt::Key_Enter);
    ASSERT_EQ(connects().size(), 3u);
    EXPECT_EQ(connects()[2].arg("password"), "(set)");
    // Stop issues exactly one hang-up-all call and restores the idle button states.
    QTest::mouseClick(window->btnStop, Qt::LeftButton);
    EXPECT_EQ(countOf("dwyco_hangup_all_calls"), 1u);
    EXPECT_TRUE(window->btnConnect->isEnabled());
    EXPECT_FALSE(window->btnStop->isEnabled());

    // Esc closes; the next one starts empty.
    QTest::keyClick(window, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    DirectConnectForm::ShowDirectConnect();
    ASSERT_NE(DirectConnectForm::DirectConnect(), nullptr);
    EXPECT_EQ(DirectConnectForm::DirectConnect()->txtIPHostname->text(), "");
    DirectConnectForm::DirectConnect()->close();
}

} // namespace
