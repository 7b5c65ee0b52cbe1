// The window manager's first procedures, through the real main window on the default world.
#include "MainFormFixture.h"

#include "AcceptCallForm.h"
#include "AdminMsgForm.h"
#include "CallingStatusForm.h"
#include "ComposeMessageForm.h"
#include "DebugForm.h"
#include "DirectoryForm.h"
#include "Editor.h"
#include "IgnoreListForm.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "KWIni.h"
#include "ScreeningPasswordForm.h"
#include "ServerPasswordForm.h"
#include "WhenModal.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gmock/gmock.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>

using namespace mainform_test;

namespace {

// Registering returns gtest's pointer, which is kept only so the environment is added before any
// test runs; gtest then owns the environment.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

using WinMan = MainFormFixture;

// Answers the server password dialog: the text and OK, or Cancel.
void answerServerPassword(std::optional<QString> text) {
    // The handler is registered before ShowServerPassword runs, because the dialog is modal and
    // blocks that call. No text means Cancel; any text, even an empty one, is typed in and
    // confirmed with OK.
    kavio::test::whenModal<TfrmServerPassword>([text](TfrmServerPassword& dialog) {
        if (!text) {
            dialog.btnCancel->click();
            return;
        }
        dialog.txtPW->setText(*text);
        dialog.btnOK->click();
    });
}

TEST_F(WinMan, AServerPasswordIsStoredAndLoggedInWithOnlyWhenOneIsGiven) {
    TfrmKAV2Main& f = started();
    ASSERT_TRUE(f.ConMan);
    // The password already stored before the dialog is shown, read from the settings and from
    // server.lif, is what both refusals must leave in place.
    const std::string file = Settings->AppFolder + "server.lif";
    const std::string made = Settings->ServerPassword;

    // Cancel and an empty OK are both refusals: neither may change the stored password nor log in.
    for (const std::optional<QString>& nothing : {std::optional<QString>(), std::optional<QString>("")}) {
        // Clearing the log makes countOf see only the calls of this round.
        dwyco_script::clearLog();
        answerServerPassword(nothing);
        KAVIOWinMan::ShowServerPassword();
        EXPECT_EQ(Settings->ServerPassword, made);
        EXPECT_EQ(KWIni::ReadString(file, "Main", "Server", ""), made);
        EXPECT_EQ(countOf("dwyco_database_login"), 0u);
    }

    dwyco_script::clearLog();
    answerServerPassword("from support");
    KAVIOWinMan::ShowServerPassword();
    EXPECT_EQ(Settings->ServerPassword, "from support");
    EXPECT_EQ(KWIni::ReadString(file, "Main", "Server", ""), "from support");
    EXPECT_TRUE(KWIni::ReadBool(file, "Main", "Set", false));
    ASSERT_EQ(countOf("dwyco_database_login"), 1u);
    // The length passed is that of "from support", which is 12 characters.
    EXPECT_EQ(dwyco_script::calls("dwyco_set_login_password").at(0).arg("len_password"), "12");
}

TEST_F(WinMan, FormsAreFoundByTheirExactClassInCreationOrder) {
    // Forms made through CreateForm join the manager's list in creation order. FindForm matches
    // the class name without regard to case, and SearchFrom::Last returns the newest match.
    auto* first = KAVIOWinMan::CreateForm<TfrmAdminMsg>();
    auto* second = KAVIOWinMan::CreateForm<TfrmAdminMsg>();
    first->setObjectName("first");
    second->setObjectName("second");
    EXPECT_EQ(KAVIOWinMan::FindForm("TfrmAdminMsg"), first);
    EXPECT_EQ(KAVIOWinMan::FindForm("tfrmadminmsg", KAVIOWinMan::SearchFrom::Last), second);
    // A QDialog is only a base class here, and FindForm compares the exact class only.
    EXPECT_EQ(KAVIOWinMan::FindForm("QDialog"), nullptr) << "no match by inheritance";
    delete first;
    EXPECT_EQ(KAVIOWinMan::FindForm("TfrmAdminMsg"), second) << "a freed form leaves the list";
    delete second;
    EXPECT_EQ(KAVIOWinMan::FindForm("TfrmAdminMsg"), nullptr);
}

TEST_F(WinMan, RestoreFormByNameBringsTheNamedFormBack) {
    auto* note = KAVIOWinMan::CreateForm<TfrmAdminMsg>();
    note->setObjectName("frmNote");
    // The form is shown before it is minimized, so it has a window state to restore.
    note->show();
    note->showMinimized();
    // Unlike FindForm's class lookup, the object name must match in case, so "frmnote" restores
    // nothing.
    KAVIOWinMan::RestoreFormByName("frmnote");
    EXPECT_TRUE(note->isMinimized()) << "names compare exactly";
    KAVIOWinMan::RestoreFormByName("frmNote");
    EXPECT_FALSE(note->isMinimized());
    EXPECT_TRUE(note->isVisible());
}

TEST_F(WinMan, ToggleDebugLogFlipsTheSettingAndTheManager) {
    TfrmKAV2Main& f = started();
    // The setting is forced off, so the first toggle turns it on no matter what earlier tests left
    // behind.
    Settings->Debug = false;
    // One toggle turns on both the setting and the connection manager's DebugMode and opens the
    // debug window; the second turns both off again.
    KAVIOWinMan::ToggleDebugLog();
    EXPECT_TRUE(Settings->Debug);
    EXPECT_TRUE(f.ConMan->DebugMode);
    EXPECT_TRUE(DebugForm::DebugWindowExists());
    KAVIOWinMan::ToggleDebugLog();
    EXPECT_FALSE(Settings->Debug);
    EXPECT_FALSE(f.ConMan->DebugMode);
}

// ---- the window manager's table: each row opens, finds or addresses windows as a user would ----

const std::string AliceUid = "6b6176696f616c696365"; // online, nobody answers
const std::string EchoUid = "6b6176696f6563686f31";

// WinManCase's callback takes a WinManTable, which is defined only after the case type.
class WinManTable;
struct WinManCase {
    const char* what;
    std::function<void(WinManTable&)> run;
};
// gtest prints a parameter through this, so a failing row shows its description instead of raw
// bytes.
void PrintTo(const WinManCase& c, std::ostream* os) {
    *os << c.what;
}

// The rows are lambdas, not members, so the using declarations make the fixture's protected
// helpers public for them.
class WinManTable : public MainFormFixture, public ::testing::WithParamInterface<WinManCase> {
public:
    using MainFormFixture::countOf;
    using MainFormFixture::loggedIn;
    using MainFormFixture::runFor;
    using MainFormFixture::runUntil;
    vcl::ScriptedDialogs& dialogs() { return dialogs_; }

    // The open forms of exactly class T.
    template <typename T>
    static std::vector<T*> open() {
        std::vector<T*> found;
        // Comparing metaObject pointers counts only forms of exactly class T, never subclasses,
        // the same rule FindForm follows.
        for (QWidget* form : vcl::Application::instance().Components())
            if (form->metaObject() == &T::staticMetaObject)
                found.push_back(static_cast<T*>(form));
        return found;
    }
    // The loop runs for a moment, and then pending deferred deletions are carried out, so a form
    // closed just before is destroyed before the next FindForm looks for it.
    static void settle() {
        runFor(20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_P(WinManTable, Row) {
    // Each row runs its own lambda against this fixture instance.
    GetParam().run(*this);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WinManTable,
    ::testing::Values(
        WinManCase{"ASecondCallToAUserReusesItsWindowAndCallsAgain",
                   [](WinManTable& t) {
                       t.loggedIn();
                       KAVIOWinMan::CallUser("Alice", "Berlin", AliceUid, "127.0.0.1:6781", "");
                       // The second call to the same uid reuses the one calling-status window but
                       // still connects again, so there are two dwyco_connect_all calls and one
                       // window.
                       KAVIOWinMan::CallUser("Alice", "Berlin", AliceUid, "127.0.0.1:6781", "");
                       EXPECT_EQ(WinManTable::open<TfrmCallingStatus>().size(), 1u);
                       EXPECT_EQ(WinManTable::countOf("dwyco_connect_all"), 2u);
                       // The reused window is closed so it does not linger after the row.
                       KAVIOWinMan::FindCallingStatusByUid(AliceUid)->close();
                   }},
        WinManCase{"AStatusForAnUnknownChannelGoesToTheWindowStillOnMinusOne",
                   [](WinManTable& t) {
                       t.loggedIn();
                       auto* known = KAVIOWinMan::CreateForm<TfrmCallingStatus>();
                       auto* waiting = KAVIOWinMan::CreateForm<TfrmCallingStatus>();
                       known->ChannelID = 5;
                       waiting->ChannelID = -1;
                       // No window is on channel 9, so the status goes to the window still on -1,
                       // which takes channel 9. The window on 5 keeps both its channel and its
                       // label.
                       KAVIOWinMan::ShowCallStatus(9, "Ringing...");
                       EXPECT_EQ(waiting->ChannelID, 9);
                       EXPECT_EQ(waiting->lblStatus->text(), "Ringing...");
                       EXPECT_EQ(known->ChannelID, 5);
                       EXPECT_NE(known->lblStatus->text(), "Ringing...");
                       // An ordinary status text does not open the screening-password prompt.
                       EXPECT_EQ(KAVIOWinMan::FindForm("TfrmScreeningPassword"), nullptr);
                       // With no window waiting the status goes nowhere.
                       KAVIOWinMan::ShowCallStatus(11, "Ringing...");
                       EXPECT_EQ(KAVIOWinMan::FindCallingStatusByChannel(11), nullptr);
                   }},
        WinManCase{"IncorrectPasswordWithNoCallingWindowOpensThePrompt",
                   [](WinManTable& t) {
                       t.loggedIn();
                       // With no calling window at all, exactly this text opens the screening
                       // prompt for channel 4.
                       KAVIOWinMan::ShowCallStatus(4, "incorrect password");
                       auto* prompt = static_cast<TfrmScreeningPassword*>(
                           KAVIOWinMan::FindForm("TfrmScreeningPassword"));
                       ASSERT_NE(prompt, nullptr);
                       EXPECT_EQ(prompt->ChannelID, 4);
                       EXPECT_TRUE(prompt->isVisible());
                       // Only the exact text asks.
                       prompt->close();
                       // Without this, the closed prompt could still be found below, and the check
                       // for no prompt would fail for the wrong reason.
                       WinManTable::settle();
                       KAVIOWinMan::ShowCallStatus(4, "Incorrect password");
                       EXPECT_EQ(KAVIOWinMan::FindForm("TfrmScreeningPassword"), nullptr);
                   }},
        WinManCase{"ACallPromptGivesTheFocusBackToAComposerButNotOverTheDirectory",
                   [](WinManTable& t) {
                       TfrmKAV2Main& f = t.loggedIn();
                       QPointer<TfrmComposeMessage> composer =
                           KAVIOWinMan::ComposeMessage("Echo", "", EchoUid, -1, "", "");
                       ASSERT_TRUE(composer);
                       QApplication::setActiveWindow(composer);
                       composer->richMessage->setFocus();
                       // The loop runs first so the focus has settled before it is recorded.
                       WinManTable::runFor(20);
                       QWidget* typing = QApplication::focusWidget();
                       // The accept prompt appears but must leave both the active window and the
                       // focused widget in the composer, so typing goes on.
                       QPointer<TfrmAcceptCall> first = KAVIOWinMan::ShowAcceptCall("Echo", "", 7, EchoUid);
                       WinManTable::runFor(50);
                       EXPECT_TRUE(first->isVisible());
                       EXPECT_EQ(QApplication::activeWindow(), composer.data());
                       EXPECT_EQ(QApplication::focusWidget(), typing);
                       first->btnNoClick();

                       // The composer stays open, but the user is in the directory.
                       f.ShowDirectory(true);
                       ASSERT_TRUE(f.FDirectory);
                       QApplication::setActiveWindow(f.FDirectory);
                       WinManTable::runFor(20);
                       // With the directory active rather than a composer, the prompt does take
                       // activation. Activation arrives through the event loop, hence the wait of
                       // up to 1000.
                       QPointer<TfrmAcceptCall> second = KAVIOWinMan::ShowAcceptCall("Echo", "", 8, EchoUid);
                       EXPECT_TRUE(WinManTable::runUntil(
                           [&] { return QApplication::activeWindow() == second.data(); }, 1000));
                       second->btnNoClick();

                       // Without a composer the prompt takes the focus.
                       composer->close();
                       // Settling ensures the closed composer is gone before the next prompt
                       // decides where the focus goes.
                       WinManTable::settle();
                       QPointer<TfrmAcceptCall> alone = KAVIOWinMan::ShowAcceptCall("Echo", "", 9, EchoUid);
                       EXPECT_TRUE(WinManTable::runUntil(
                           [&] { return QApplication::activeWindow() == alone.data(); }, 1000));
                       alone->btnNoClick();
                   }},
        WinManCase{"AnMsnPalWhileInvisibleGetsTheNoteOnly",
                   [](WinManTable& t) {
                       TfrmKAV2Main& f = t.loggedIn();
                       // With these scripted pal type and invisible-state results, ComposeMessage
                       // shows the note and returns nullptr.
                       dwyco_script::setResult("dwyco_pal_type", 3);
                       dwyco_script::setResult("dwyco_get_invisible_state", 1);
                       // The answer is queued before the call, because the message box blocks
                       // while it is shown.
                       t.dialogs().answerMessageBox(
                           vcl::mrOk, false, "In order to send messages to MSN users you must be visible.");
                       EXPECT_EQ(KAVIOWinMan::ComposeMessage("Ann", "", "0102030405060708090a", -1, "", ""),
                                 nullptr);
                       // A refused composer is never added to FComposers nor left as an open form.
                       EXPECT_TRUE(f.FComposers.empty());
                       EXPECT_EQ(KAVIOWinMan::FindForm("TfrmComposeMessage"), nullptr);
                       ASSERT_EQ(t.dialogs().messageBoxes().size(), 1u);
                       EXPECT_EQ(t.dialogs().messageBoxes()[0].caption, "MSN Users note");
                       // Visible again, the same pal gets a composer.
                       dwyco_script::setResult("dwyco_get_invisible_state", 0);
                       TfrmComposeMessage* composer =
                           KAVIOWinMan::ComposeMessage("Ann", "", "0102030405060708090a", -1, "", "");
                       ASSERT_NE(composer, nullptr);
                       composer->close();
                   }},
        WinManCase{"AForwardReadsForwardedMessageAndTheText",
                   [](WinManTable& t) {
                       TfrmKAV2Main& f = t.loggedIn();
                       QPointer<TfrmComposeMessage> composer =
                           KAVIOWinMan::ComposeMessage("Echo", "", EchoUid, -1, "line one\nline two", "m42");
                       ASSERT_TRUE(composer);
                       EXPECT_TRUE(composer->ForwardMode);
                       EXPECT_EQ(composer->ForwardUID, EchoUid);
                       EXPECT_EQ(composer->ForwardedText, "Forwarded Message:line one\nline two");
                       // The forwarding composer is kept in the main form's FComposers like any
                       // other.
                       ASSERT_EQ(f.FComposers.size(), 1u);
                       EXPECT_EQ(f.FComposers[0].data(), composer.data());
                       composer->close();
                   }},
        WinManCase{"TheIgnoreListOpenedTwiceIsOneWindow",
                   [](WinManTable& t) {
                       TfrmKAV2Main& f = t.loggedIn();
                       KAVIOWinMan::ShowIgnoreList();
                       QPointer<TfrmIgnoreList> first = f.FIgnoreList;
                       ASSERT_TRUE(first);
                       // A second call reuses the window held in FIgnoreList instead of making
                       // another.
                       KAVIOWinMan::ShowIgnoreList();
                       EXPECT_EQ(f.FIgnoreList.data(), first.data());
                       EXPECT_EQ(WinManTable::open<TfrmIgnoreList>().size(), 1u);
                       EXPECT_TRUE(first->isVisible());
                   }},
        WinManCase{"TheWindowMenuRestoresAnAcceptCallPromptByItsName", [](WinManTable& t) {
                       t.loggedIn();
                       QPointer<TfrmAcceptCall> prompt = KAVIOWinMan::ShowAcceptCall("Echo", "", 7, EchoUid);
                       ASSERT_TRUE(prompt);
                       prompt->showMinimized();
                       ASSERT_TRUE(prompt->isMinimized());
                       // The caption is no name: only the window's objectName restores it.
                       KAVIOWinMan::RestoreFormByName("Accept Call");
                       EXPECT_TRUE(prompt->isMinimized());
                       EXPECT_EQ(prompt->objectName(), "frmAcceptCall");
                       KAVIOWinMan::RestoreFormByName("frmAcceptCall");
                       EXPECT_FALSE(prompt->isMinimized());
                       EXPECT_TRUE(prompt->isVisible());
                       prompt->btnNoClick();
                   }}));

} // namespace
