// The main window's first activation.
#include "MainFormFixture.h"

#include "AccountBackup.h"
#include "DirectoryForm.h"
#include "FirstRunForm.h"
#include "KAV2StatusBar.h"
#include "KAVBackupForm.h"
#include "KAVIOConMan.h"
#include "KAVIOStartup.h"
#include "KWFileFinder.h"
#include "KWIni.h"
#include "LoginPasswordForm.h"
#include "PreviewForm.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <filesystem>

#include <gmock/gmock.h>

using ::testing::IsEmpty;

using namespace mainform_test;

namespace {

// gtest takes ownership of the environment and sets it up before the tests run.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

using MainFormStartup = MainFormFixture;

// Runs look once the wizard is up, then finishes the wizard.
void whenWizardShows(TfrmKAV2Main& f, std::function<void()> look) {
    auto* poll = new QTimer(&f);
    QObject::connect(poll, &QTimer::timeout, [&f, poll, look] {
        // Either no wizard exists yet or it is not shown; the check waits for the next tick.
        if (!f.FFirstRun || !f.FFirstRun->isVisible())
            return;
        // Stopping at once keeps a later tick from running look twice. deleteLater keeps the timer
        // from being destroyed inside its own slot.
        poll->deleteLater();
        poll->stop();
        look();
        f.FFirstRun->accept();
    });
    poll->start(5);
}

// A normal start shows the directory, the main window and the self view. It initialises the engine
// once and starts only the networks that are enabled, then logs in through the event loop.
TEST_F(MainFormStartup, ANormalStartOpensTheDirectoryAndTheSelfViewAndStartsTheEnabledNetworks) {
    // With only UseICQ on, a single dwyco_eim_start call is expected, with network "1".
    Settings->UseICQ = true;
    Settings->UseYah = false;
    // On a slow machine the first service step may already have run when the start-up returns.
    int serviceTicks = 0;
    // Counts service steps from the very start, so the check below also accepts a first step that
    // already fired during start-up.
    QObject::connect(form().timerIdle, &QTimer::timeout, [&serviceTicks] { ++serviceTicks; });
    TfrmKAV2Main& f = started();

    ASSERT_TRUE(f.ConMan);
    EXPECT_EQ(visibleForms(), (std::vector<std::string>{"frmDirectory", "frmKAV2Main", "frmPreview"}));
    EXPECT_TRUE(f.DirectoryShown);
    EXPECT_TRUE(f.SelfViewShown);
    EXPECT_EQ(countOf("dwyco_init"), 1u);
    // The engine is handed the main window's native handle as its message window.
    EXPECT_EQ(dwyco_script::calls("dwyco_set_main_msg_window").at(0).arg("window"),
              dwyco_script::ptr(reinterpret_cast<void*>(static_cast<uintptr_t>(f.Handle()))));
    ASSERT_EQ(countOf("dwyco_eim_start"), 1u);
    EXPECT_EQ(dwyco_script::calls("dwyco_eim_start")[0].arg("network"), "1");
    EXPECT_EQ(countOf("dwyco_eim_set_acct_info"), 4u);
    EXPECT_TRUE(f.timerIdle->isActive() || serviceTicks == 1)
        << "the engine's start arms the first service step";

    // The engine logs in through the loop: the service timer and the idle hook drive it.
    EXPECT_TRUE(runUntil([&] { return callbackSeen("login_result") && !f.timerIdle->isActive(); }));
}

// During the wizard only it and the main window are visible, FirstRunActive is true and no network
// has started. Afterwards FirstRun is cleared and saved, the rate tweaks are pushed once, no
// network starts despite UseICQ, and the normal forms appear.
TEST_F(MainFormStartup, AFirstRunShowsOnlyTheWizardAndThenWhatTheWizardLeavesOn) {
    Settings->FirstRun = true;
    Settings->UseICQ = true;
    std::vector<std::string> whileWizard;
    bool activeWhileWizard = false;
    // If the look never runs, this stays 99 and the check on it fails.
    size_t eimWhileWizard = 99;
    TfrmKAV2Main& f = form();
    whenWizardShows(f, [&] {
        whileWizard = visibleForms();
        activeWhileWizard = f.FirstRunActive;
        eimWhileWizard = countOf("dwyco_eim_start");
    });
    f.show();
    // FormActivate returns only after whenWizardShows has accepted the wizard.
    f.FormActivate();

    EXPECT_EQ(whileWizard, (std::vector<std::string>{"frmFirstRun", "frmKAV2Main"}));
    EXPECT_TRUE(activeWhileWizard);
    EXPECT_EQ(eimWhileWizard, 0u);
    EXPECT_FALSE(f.FirstRunActive);
    EXPECT_FALSE(f.FFirstRun);
    EXPECT_FALSE(Settings->FirstRun);
    EXPECT_EQ(KWIni::ReadBool(Settings->IniFile, "General", "FirstRun", true), false)
        << "saved after the wizard";
    // The settings were pushed once, after the wizard, and the networks wait for the user.
    EXPECT_EQ(countOf("dwyco_set_rate_tweaks"), 1u);
    EXPECT_EQ(countOf("dwyco_eim_start"), 0u);
    EXPECT_EQ(visibleForms(), (std::vector<std::string>{"frmDirectory", "frmKAV2Main", "frmPreview"}));
}

// The toolbar offers "Push to Mute Microphone" at start: the microphone is live, and the status
// bar says so once the engine has been served.
class MainFormMicrophone : public MainFormFixture {
protected:
    // The mute button is shown and the talk button hidden. The manager is not muted, the last
    // dwyco_set_all_mute had "on" at 0, and the status bar's MIC item turns on once the loop has
    // served the engine.
    void expectLiveMicrophone(TfrmKAV2Main& f) {
        ASSERT_TRUE(f.ConMan);
        EXPECT_FALSE(f.btnMute->isHidden());
        EXPECT_TRUE(f.btnTalk->isHidden());
        EXPECT_FALSE(f.ConMan->Muted);
        ASSERT_FALSE(dwyco_script::calls("dwyco_set_all_mute").empty());
        EXPECT_EQ(dwyco_script::calls("dwyco_set_all_mute").back().arg("on"), "0");
        EXPECT_TRUE(runUntil([&] { return f.sbMain->ItemState("MIC"); }));
    }
};

TEST_F(MainFormMicrophone, StartsAsLiveAsTheToolbarShows) {
    expectLiveMicrophone(started());
}

TEST_F(MainFormMicrophone, IsLiveAfterTheWizardToo) {
    Settings->FirstRun = true;
    TfrmKAV2Main& f = form();
    whenWizardShows(f, [] {});
    f.show();
    f.FormActivate();
    expectLiveMicrophone(f);
}

// No f.show() is needed here. With NoVideo and ShowDirectory off, the wizard leaves the self-view
// button disabled, the camera item off, and neither the preview nor the directory created.
TEST_F(MainFormStartup, AFirstRunWithoutVideoLeavesTheSelfViewOff) {
    Settings->FirstRun = true;
    Settings->NoVideo = true;
    Settings->ShowDirectory = false;
    TfrmKAV2Main& f = form();
    whenWizardShows(f, [] {});
    f.FormActivate();
    EXPECT_FALSE(f.btnSelfView->isEnabled());
    EXPECT_FALSE(f.sbMain->ItemState("CAMERA"));
    EXPECT_FALSE(f.FPreview);
    EXPECT_FALSE(f.FDirectory);
}

// typed lists the answers in order, a nullopt standing for Cancel. starts tells whether the client
// should then start.
struct PasswordCase {
    const char* name;
    std::vector<std::optional<std::string>> typed;
    bool starts;
};

void PrintTo(const PasswordCase& c, std::ostream* os) {
    *os << c.name;
}

class MainFormPassword : public MainFormFixture, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(MainFormPassword, OnlyTheRightStartUpPasswordLetsTheClientStart) {
    // SetStartingPW returns true once the password is stored.
    ASSERT_TRUE(Settings->SetStartingPW("open sesame"));
    // The prompt is answered as a person would: type into its password edit, then OK, or
    // Cancel for a nullopt.
    std::vector<std::optional<std::string>> typed = GetParam().typed;
    // One message box is queued for each wrong answer, in order, with the text it must show.
    for (const auto& t : typed)
        if (t && *t != "open sesame")
            dialogs_.answerMessageBox(vcl::mrOk, false, "Incorrect Password, Please try again.");
    // The prompt is modal and opened during start-up. A timer on qApp answers it, one entry per
    // appearance, once it is the active modal widget.
    auto* poll = new QTimer(qApp);
    std::size_t next = 0;
    QObject::connect(poll, &QTimer::timeout, [&] {
        auto* prompt = qobject_cast<TfrmLoginPassword*>(QApplication::activeModalWidget());
        if (!prompt || next >= typed.size())
            return;
        const std::optional<std::string> answer = typed[next++];
        if (!answer) {
            prompt->btnCancel->click();
            return;
        }
        // The typed text goes into whichever of the two edits chkMask selects.
        QLineEdit* edit = prompt->chkMask->isChecked() ? prompt->txtPassword : prompt->txtPasswordEdit;
        edit->setText(QString::fromStdString(*answer));
        prompt->btnOK->click();
    });
    poll->start(5);
    TfrmKAV2Main& f = started();
    // The poller is removed after start-up, so it cannot answer any later prompt.
    delete poll;
    // Every scripted answer must have been used.
    EXPECT_EQ(next, typed.size());
    if (GetParam().starts) {
        EXPECT_TRUE(f.ConMan);
        EXPECT_FALSE(f.IsClosing());
        EXPECT_EQ(countOf("dwyco_init"), 1u);
    } else {
        EXPECT_FALSE(f.ConMan);
        EXPECT_TRUE(f.IsClosing());
        EXPECT_FALSE(f.isVisible());
        // A refused start never reaches the engine.
        EXPECT_THAT(callNames(), IsEmpty()) << "no engine call before the password";
    }
    // Every queued message box was shown.
    EXPECT_EQ(dialogs_.pending(), 0u);
}

// The case's name becomes the test's name.
INSTANTIATE_TEST_SUITE_P(Cases, MainFormPassword,
                         ::testing::Values(PasswordCase{"Cancelled", {std::nullopt}, false},
                                           PasswordCase{"WrongThenCancelled", {"guess", std::nullopt}, false},
                                           PasswordCase{"WrongThenRight", {"guess", "open sesame"}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The backup program restores an account onto a new machine, into a client folder that does
// not exist yet; the client then starts there with that account and without the wizard.
TEST_F(MainFormStartup, AnAccountRestoredIntoANewFolderStartsThereWithoutTheWizard) {
    namespace fs = std::filesystem;
    using kavio::test::readFile;
    // One folder plays the old machine and the other holds the backup file.
    kavio::test::TempDir old, out;
    // The account's files, including one inside a .usr folder, are each written with distinct
    // contents so the copies can be told apart.
    const std::vector<std::string> account = {"kavio.ini", "pals", "palnames.dat", "info",
                                              "a1b2c3.usr/m1.dyc"};
    fs::create_directories(old.path() / "a1b2c3.usr");
    // The ini marks the wizard as done, with CRLF line ends.
    kavio::test::writeFile(old.file("kavio.ini"), "[General]\r\nFirstRun=0\r\n");
    for (size_t i = 1; i < account.size(); ++i)
        kavio::test::writeFile(old.file(account[i]), "the old machine's " + account[i]);
    TKWFileFinder finder;
    ASSERT_TRUE(AccountBackup::Run(finder, old.folder(), out.file("b.kvb"), true, {}).ok);

    // A folder that does not exist yet. KAVIO_HOME is pointed at it, so both the restore and the
    // restart below use it.
    const fs::path fresh = home_.app().path() / "new";
    ::setenv("KAVIO_HOME", fresh.c_str(), 1);
    {
        // The form lives in this block, so it is destroyed before the files are compared. The file
        // dialog is answered with the backup, and the completion box is expected.
        TfrmKAVBackup backup(false);
        backup.editFolder->setText(QString::fromStdString(fresh.string()));
        dialogs_.answerFileDialog(out.file("b.kvb"));
        dialogs_.answerMessageBox(vcl::mrOk, false, "The Restore Operation has Completed!");
        backup.btnRestore->click();
    }
    // Each restored file must match its original byte for byte.
    for (const std::string& name : account)
        EXPECT_EQ(readFile(fresh / name), readFile(old.path() / name)) << name;

    // The settings are rebuilt from the new home; Initialize returns 0 on success.
    Settings.reset();
    ASSERT_EQ(KAVIOStartup::Initialize(), 0);
    bool wizard = false;
    whenWizardShows(form(), [&wizard] { wizard = true; });
    started();
    EXPECT_FALSE(wizard);
    EXPECT_FALSE(Settings->FirstRun);
    EXPECT_EQ(readFile(fresh / "pals"), "the old machine's pals");
}

// A second activation, whether by event or by direct call, keeps the same manager and sends
// nothing to the engine.
TEST_F(MainFormStartup, ASecondActivationDoesNothing) {
    TfrmKAV2Main& f = started();
    TKAV2ConMan* first = f.ConMan.get();
    dwyco_script::clearLog();

    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&f, &activate);
    f.FormActivate();

    EXPECT_EQ(f.ConMan.get(), first);
    EXPECT_THAT(callNames(), IsEmpty());
}

// Showing the window alone starts the client from the loop, even with no activation.
TEST_F(MainFormStartup, TheFirstShowStartsTheClientWhenNoActivationComes) {
    TfrmKAV2Main& f = form();
    f.show();
    EXPECT_TRUE(runUntil([&] { return f.ConMan != nullptr; }));
}

// Without settings no manager can be made. One error box with the Error icon is shown, the window
// stays visible and the engine is never called.
TEST_F(MainFormStartup, AManagerThatCannotBeCreatedIsReportedAndTheWindowStaysWithoutEngine) {
    TfrmKAV2Main& f = form();
    f.show();
    Settings.reset(); // the manager cannot be made without the settings
    dialogs_.answerMessageBox(vcl::mrOk, false, "Unable to create connection manager!");
    f.FormActivate();

    ASSERT_EQ(dialogs_.messageBoxes().size(), 1u);
    EXPECT_EQ(dialogs_.messageBoxes()[0].caption, "Error");
    EXPECT_EQ(dialogs_.messageBoxes()[0].icon, vcl::MsgIcon::Error);
    EXPECT_FALSE(f.ConMan);
    EXPECT_TRUE(f.isVisible());
    EXPECT_THAT(callNames(), IsEmpty());
}

// With no server.lif, an 8-character password is made and written with Set=1 to a file readable
// and writable by the owner only. It is also passed as the login password. LoadServerPassword
// later reads it back and sets ServerPasswordSet.
TEST_F(MainFormStartup, TheServerPasswordComesFromServerLifOrIsMadeOnce) {
    const std::string lif = home_.app().file("server.lif");
    TfrmKAV2Main& f = started();
    EXPECT_FALSE(f.ServerPasswordSet);
    const std::string made = Settings->ServerPassword;
    EXPECT_EQ(made.size(), 8u);
    EXPECT_EQ(KWIni::ReadString(lif, "Main", "Server", ""), made);
    EXPECT_EQ(KWIni::ReadInteger(lif, "Main", "Set", 0), 1);
    EXPECT_EQ(std::filesystem::status(lif).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(dwyco_script::calls("dwyco_set_login_password").at(0).arg("len_password"), "8");

    // The password is cleared, so the value checked next can only come from the file.
    Settings->ServerPassword.clear();
    f.LoadServerPassword();
    EXPECT_TRUE(f.ServerPasswordSet);
    EXPECT_EQ(Settings->ServerPassword, made);
}

} // namespace
