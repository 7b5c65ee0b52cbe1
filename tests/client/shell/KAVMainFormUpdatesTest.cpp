// Auto-update, the update check and the debug log, through the real main window on the
// default world with the stand-in engine's scripted update server.
#include "MainFormFixture.h"

#include "AutoUpdateForm.h"
#include "DebugForm.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"

#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>

#include <gmock/gmock.h>

#include <ostream>
#include <string>

using namespace mainform_test;
using ::testing::HasSubstr;

namespace {

// Registers one Qt environment for the whole binary. The pointer only forces the registration to
// run.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// This is the update offered at start-up unless a test passes another. Compared with the other
// offers below, a last field of 0 ends the download in "Signature Failed!". An offer of {0, ...,
// 1} makes a check fail.
const dwyco_script::Update Offered{2, "KAVIO 5.1 is ready for you.", 3};

class Updates : public MainFormFixture {
protected:
    // A started client whose engine has offered Update at start-up; the window it opened.
    TfrmAutoUpdate& offered(const dwyco_script::Update& Update = Offered) {
        // The offer must be set before started(), because the engine makes it during start-up.
        dwyco_script::setUpdate(Update);
        TfrmKAV2Main& f = started();
        // The update window opens from an engine callback, not during start(). So the test waits
        // until the form's guarded pointer is filled.
        EXPECT_TRUE(runUntil([&f] { return !f.FAutoUpdateForm.isNull(); }));
        return *f.FAutoUpdateForm;
    }
    // These helpers find children by object name. Renaming a widget in the form breaks every test
    // that uses them.
    static QString status(TfrmAutoUpdate& w) { return w.findChild<QLabel*>("lblStatus")->text(); }
    static QString memo(TfrmAutoUpdate& w) {
        return w.findChild<QPlainTextEdit*>("memoMessage")->toPlainText();
    }
    static QPushButton* button(QWidget& w, const char* name) { return w.findChild<QPushButton*>(name); }
};

// Clicking Update starts the download and locks the button. The first close is answered No, which
// keeps the window and the running download. The second close, by Escape, is answered Yes, which
// aborts once and frees the window.
TEST_F(Updates, AnOfferedUpdateDownloadsAndCancellingAsksFirst) {
    TfrmAutoUpdate& w = offered();
    TfrmKAV2Main& f = form();
    EXPECT_EQ(w.windowTitle().toStdString(), Settings->ProductName + " Auto Update");
    EXPECT_EQ(status(w), "Update Available!");
    EXPECT_EQ(memo(w), "KAVIO 5.1 is ready for you.");
    ASSERT_TRUE(button(w, "btnUpdate")->isEnabled());

    button(w, "btnUpdate")->click();
    EXPECT_EQ(countOf("dwyco_start_autoupdate_download"), 1u);
    EXPECT_EQ(status(w), "Contacting Server...");
    EXPECT_EQ(button(w, "btnCancel")->text(), "Cancel");
    EXPECT_FALSE(button(w, "btnUpdate")->isEnabled());
    EXPECT_TRUE(w.findChild<QProgressBar*>("fgStatus")->isVisible());

    // The predicate matches only this exact question. A box with any other caption, icon, buttons
    // or text stays unanswered and shows up in the check.
    dialogs_.answerMessageBox(vcl::mrNo, false, [](const vcl::MessageBoxRequest& r) {
        return r.caption == "Confirm Cancel" && r.icon == vcl::MsgIcon::Question &&
               r.buttons == (vcl::mbYes | vcl::mbNo) &&
               r.text == "You are currently downloading an Auto Update.\n\n"
                         "Are you sure you wish to cancel the Auto Update?";
    });
    w.close();
    EXPECT_EQ(f.FAutoUpdateForm.data(), &w) << "No keeps the window";
    EXPECT_TRUE(w.DownloadStarted);
    EXPECT_EQ(countOf("dwyco_abort_autoupdate_download"), 0u);

    dialogs_.answerMessageBox(vcl::mrYes, false, "Confirm Cancel");
    QPointer<TfrmAutoUpdate> gone(&w);
    // Escape goes through the same close path as close(). Yes clears the form's pointer at once,
    // even though the window itself is freed later.
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(countOf("dwyco_abort_autoupdate_download"), 1u);
    EXPECT_TRUE(f.FAutoUpdateForm.isNull());
    // Freed after its own close step, at the next turn of the loop.
    EXPECT_TRUE(runUntil([&gone] { return gone.isNull(); }));
    // This gives any late engine callback time to arrive before checking that the aborted download
    // reported nothing.
    runFor(100);
    EXPECT_FALSE(callbackSeen("autoupdate_done")) << "the aborted download ends silently";
}

// No download is running yet, so Cancel skips the question. It frees the window and never asks the
// engine to abort.
TEST_F(Updates, ClosingBeforeADownloadFreesTheWindowWithoutAQuestion) {
    TfrmAutoUpdate& w = offered();
    QPointer<TfrmAutoUpdate> gone(&w);
    button(w, "btnCancel")->click();
    EXPECT_TRUE(form().FAutoUpdateForm.isNull());
    EXPECT_EQ(countOf("dwyco_abort_autoupdate_download"), 0u);
    EXPECT_TRUE(runUntil([&gone] { return gone.isNull(); }));
}

TEST_F(Updates, ThePanicKeyWorksInTheWindow) {
    TfrmAutoUpdate& w = offered();
    // The key combination is sent to the update window rather than the main form. The main form
    // still starts closing.
    QTest::keyRelease(&w, Qt::Key_F12, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_TRUE(runUntil([this] { return form().IsClosing(); }));
}

TEST_F(Updates, AFinishedDownloadTellsTheUserAndOKClosesTheProgram) {
    TfrmAutoUpdate& w = offered();
    // The success box is answered in advance. The test can then wait for the program's own close.
    dialogs_.answerMessageBox(vcl::mrOk, false, "Auto Update Downloaded");
    button(w, "btnUpdate")->click();
    TfrmKAV2Main& f = form();
    ASSERT_TRUE(runUntil([&f] { return f.IsClosing(); }));
    EXPECT_TRUE(callbackSeen("autoupdate_progress"));
    EXPECT_EQ(status(w), "Update In Progress!");
    EXPECT_EQ(memo(w), "Update In Progress!");
    EXPECT_TRUE(f.UpdateInProgress);
    // A finished download also sets NoNagMC in Settings and marks the form as updating. The one
    // information box is owned by the update window.
    EXPECT_TRUE(Settings->NoNagMC);
    EXPECT_FALSE(w.DownloadStarted);
    EXPECT_EQ(button(w, "btnCancel")->text(), "Close");
    ASSERT_EQ(dialogs_.messageBoxes().size(), 1u);
    const vcl::MessageBoxRequest& box = dialogs_.messageBoxes().front();
    EXPECT_EQ(box.icon, vcl::MsgIcon::Information);
    EXPECT_THAT(box.text, HasSubstr("waiting for you to close " + Settings->ProductName + " so the update"));
    EXPECT_EQ(box.owner, &w);
}

TEST_F(Updates, WithAutomaticExitTheProgramClosesWithoutAQuestion) {
    TfrmAutoUpdate& w = offered();
    // With automatic exit checked, the finished download closes the program without showing any
    // box.
    w.findChild<QCheckBox*>("chkAutoDoIt")->setChecked(true);
    button(w, "btnUpdate")->click();
    TfrmKAV2Main& f = form();
    ASSERT_TRUE(runUntil([&f] { return f.IsClosing(); }));
    EXPECT_TRUE(dialogs_.messageBoxes().empty());
}

struct DoneCase {
    int code;
    // An empty text means the result code leaves the status label as it was.
    QString shown; // empty: the texts stay
};
// This names each case by its code in test output, instead of as a dump of the struct's bytes.
void PrintTo(const DoneCase& c, std::ostream* os) {
    *os << "code " << c.code;
}

class UpdateDone : public Updates, public ::testing::WithParamInterface<DoneCase> {};

TEST_P(UpdateDone, ShowsTheResultAndComesToTheFrontReadyToClose) {
    TfrmKAV2Main& f = form();
    // The window is opened directly and put into the mid-download state by hand. The handler is
    // then called with each code, with no engine involved.
    f.FAutoUpdateForm = KAVIOWinMan::ShowAutoUpdate();
    TfrmAutoUpdate& w = *f.FAutoUpdateForm;
    w.DownloadStarted = true;
    button(w, "btnCancel")->setText("Cancel");
    const QString before = status(w);
    f.AutoUpdateDoneHandler(GetParam().code);
    EXPECT_FALSE(w.DownloadStarted);
    EXPECT_EQ(button(w, "btnCancel")->text(), "Close");
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w.isVisible());
    // Codes 0, 1 and 2 set their own failure texts, while 7 and -1 keep the earlier status. In
    // every case the window ends on top, visible and ready to close, and the program stays open.
    const QString shown = GetParam().shown.isEmpty() ? before : GetParam().shown;
    EXPECT_EQ(status(w), shown);
    EXPECT_FALSE(f.IsClosing());
}

INSTANTIATE_TEST_SUITE_P(Codes, UpdateDone,
                         ::testing::Values(DoneCase{0, "Signature Failed!"}, DoneCase{1, "Download Failed!"},
                                           DoneCase{2, "Run Failed!"}, DoneCase{7, {}}, DoneCase{-1, {}}));

TEST_F(Updates, TheProgressAndAFailedDownloadReachTheWindow) {
    // A last field of 0 lets the download report progress and then fail its signature.
    TfrmAutoUpdate& w = offered({2, "5.1", 0});
    button(w, "btnUpdate")->click();
    ASSERT_TRUE(runUntil([] { return callbackSeen("autoupdate_done"); }));
    // The progress bar moved above 0, which shows that progress callbacks reached the window
    // before the failure did.
    EXPECT_GT(w.findChild<QProgressBar*>("fgStatus")->value(), 0);
    EXPECT_EQ(status(w), "Signature Failed!");
    EXPECT_EQ(memo(w), "Signature Failed!");
    // A failed download leaves the program running.
    EXPECT_FALSE(form().IsClosing());
}

TEST_F(Updates, CheckForUpdatesNeedsAServerAndThenSaysNoUpdateIsNeeded) {
    TfrmKAV2Main& f = started();
    // The start-up check finds the latest version, which opens no window.
    ASSERT_TRUE(runUntil([&f] { return f.DirectoryOnline && f.AutoUpdateSeen; }));
    EXPECT_TRUE(f.FAutoUpdateForm.isNull());

    // Without a server (the login enters one at once, so leave it): a note and no check.
    f.ConMan->ServerDisconnect();
    ASSERT_TRUE(runUntil([&f] { return !f.DirectoryOnline; }));
    dialogs_.answerMessageBox(vcl::mrOk, false, "Please enter a server before checking for updates");
    // The log is cleared so the counts below cover only this manual check.
    dwyco_script::clearLog();
    f.CheckForUpdates();
    EXPECT_TRUE(f.FAutoUpdateForm.isNull());
    EXPECT_FALSE(f.ManualUpdateCheck);
    EXPECT_EQ(countOf("dwyco_force_autoupdate_check"), 0u);

    // Going back online lets the next check reach the engine.
    f.ConMan->SwitchToServer("KAVIO Adult");
    ASSERT_TRUE(runUntil([&f] { return f.DirectoryOnline; }));
    EXPECT_TRUE(f.FAutoUpdateForm.isNull());
    dwyco_script::clearLog();
    f.CheckForUpdates();
    ASSERT_FALSE(f.FAutoUpdateForm.isNull());
    TfrmAutoUpdate& w = *f.FAutoUpdateForm;
    // A check was seen already: the engine is still asked once.
    EXPECT_EQ(countOf("dwyco_force_autoupdate_check"), 1u);
    ASSERT_TRUE(runUntil([&w] { return status(w) == "Auto Update Not Needed!"; }));
    EXPECT_EQ(memo(w), "Auto Update Not Needed, you have the latest version.");
    EXPECT_FALSE(button(w, "btnUpdate")->isEnabled());

    // This makes the next check fail. The window that is already open takes the new result instead
    // of a second window opening.
    dwyco_script::setUpdate({0, "no answer", 1});
    f.CheckForUpdates();
    EXPECT_EQ(f.FAutoUpdateForm.data(), &w) << "the open window is used again";
    ASSERT_TRUE(runUntil([&w] { return status(w) == "Auto Update Check Failed!"; }));
    EXPECT_EQ(memo(w), "Auto Update Check Failed!");
}

// ---- the debug log ----

using DebugLog = MainFormFixture;

TEST_F(DebugLog, TheFirstLineShowsTheWindowAndClosingItStopsDebugging) {
    Settings->Debug = true;
    TfrmKAV2Main& f = started();
    // Debug set in Settings before the start turns on the connection's debug mode.
    ASSERT_TRUE(f.ConMan->DebugMode);
    f.ConMan->DebugLog("first line");
    // The first logged line creates the window and shows it. Its cursor ends at the end of the
    // text, so the newest line is in view.
    TfrmDebug* w = DebugForm::DebugWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Debug Output - CTRL-F10 Toggles View");
    auto* memo = w->findChild<QPlainTextEdit*>("memoDebugOutput");
    EXPECT_THAT(memo->toPlainText().toStdString(), HasSubstr("first line"));
    EXPECT_TRUE(memo->textCursor().atEnd());

    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(DebugForm::DebugWindow(), w) << "closing only hides it";
    // Closing the window turns debugging off in Settings and in the connection. The line logged
    // after that never reaches the memo.
    EXPECT_FALSE(Settings->Debug);
    EXPECT_FALSE(f.ConMan->DebugMode);
    f.ConMan->DebugLog("not logged");
    EXPECT_THAT(memo->toPlainText().toStdString(), ::testing::Not(HasSubstr("not logged")));

    // Ctrl+F10 in the hidden window brings debugging and the window back.
    QTest::keyClick(w, Qt::Key_F10, Qt::ControlModifier);
    // Ctrl+F10 turns debugging on again and logs a start line. A second Ctrl+F10 turns it off and
    // hides the window.
    EXPECT_TRUE(Settings->Debug);
    EXPECT_TRUE(f.ConMan->DebugMode);
    EXPECT_TRUE(w->isVisible());
    EXPECT_THAT(memo->toPlainText().toStdString(), HasSubstr("Debug started..."));
    QTest::keyClick(w, Qt::Key_F10, Qt::ControlModifier);
    EXPECT_FALSE(Settings->Debug);
    EXPECT_FALSE(w->isVisible());
}

TEST_F(DebugLog, TheButtonsCopyClearAndSetVerbose) {
    TfrmKAV2Main& f = started();
    // Adding lines creates the window even though debugging was never switched on.
    DebugForm::AddDebugLine("alpha");
    DebugForm::AddDebugLine("beta");
    TfrmDebug* w = DebugForm::DebugWindow();
    ASSERT_NE(w, nullptr);
    auto* memo = w->findChild<QPlainTextEdit*>("memoDebugOutput");
    QClipboard* clipboard = QApplication::clipboard();

    w->findChild<QPushButton*>("btnCopyAll")->click();
    // Copy All joins the lines with a newline: "alpha\nbeta".
    EXPECT_EQ(clipboard->text(), "alpha\nbeta");

    // A known clipboard value shows whether Copy Selected copied anything.
    clipboard->setText("kept");
    w->findChild<QPushButton*>("btnCopySelected")->click();
    EXPECT_EQ(clipboard->text(), "kept") << "nothing selected, nothing copied";
    QTextCursor c = memo->textCursor();
    // "alpha" takes positions 0 to 4 and the newline is at 5. So the range from 6 to 10 selects
    // exactly "beta".
    c.setPosition(6);
    c.setPosition(10, QTextCursor::KeepAnchor);
    memo->setTextCursor(c);
    w->findChild<QPushButton*>("btnCopySelected")->click();
    EXPECT_EQ(clipboard->text(), "beta");

    // Each click of the box flips the connection's verbose flag.
    w->findChild<QCheckBox*>("chkVerbose")->click();
    EXPECT_TRUE(f.ConMan->DebugVerbose);
    w->findChild<QCheckBox*>("chkVerbose")->click();
    EXPECT_FALSE(f.ConMan->DebugVerbose);

    w->findChild<QPushButton*>("btnClear")->click();
    EXPECT_TRUE(memo->toPlainText().isEmpty());
}

TEST_F(DebugLog, ThePlaceIsRememberedAndTheProgramsEndKeepsDebuggingOn) {
    Settings->Debug = true;
    started();
    DebugForm::AddDebugLine("x");
    TfrmDebug* w = DebugForm::DebugWindow();
    w->move(140, 120);
    const QPoint placed = w->pos();
    // Freeing the window destroys it but leaves Debug set in Settings. So the program's end does
    // not turn debugging off.
    DebugForm::FreeDebugWindow();
    EXPECT_FALSE(DebugForm::DebugWindowExists());
    EXPECT_TRUE(Settings->Debug);

    DebugForm::ShowDebugWindow();
    // When the window is shown again, it opens at the place it had before it was freed.
    EXPECT_EQ(DebugForm::DebugWindow()->pos(), placed);
}

} // namespace
