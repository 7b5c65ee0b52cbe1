// The calling-status window's statuses and waiting bar, and the contact-password prompt's
// mask switch and Caps Lock balloon, offscreen and without an engine.
#include "BalloonControl.h"
#include "CallingStatusForm.h"
#include "KAV2Settings.h"
#include "KWKeyState.h"
#include "KeyboardState.h"
#include "QtTestEnvironment.h"
#include "ScreeningPasswordForm.h"
#include "TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Registered during static initialization so the QApplication exists before any test builds a
// window; gtest takes ownership of the environment.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

// Each test gets a fresh Settings object and a temporary home. The home member is built before
// SetUp runs and destroyed after TearDown.
class CallWindows : public ::testing::Test {
protected:
    void SetUp() override { Settings = std::make_unique<TKAV2Settings>(); }
    void TearDown() override {
        // Balloons are hidden first so none left over from this test's prompt is still open when
        // the next test checks LastBalloon.
        TBalloonControl::HideAll();
        Settings.reset();
    }

    kavio::test::TempHome home;
};

// Each row holds the text given to SetStatus, the expected action label, the expected status
// label, and whether the status is final. A final status enables Redial and QM, stops the waiting
// timer, hides the bar and turns Cancel into Close.
struct StatusCase {
    const char* text;
    const char* action; // nullptr: unchanged
    const char* status;
    bool final;
};

TEST_F(CallWindows, EachStatusTextSetsTheLabelsAndOnlyTheFinalOnesStopTheBar) {
    // Lower-case "busy" and capitalised "Busy" are separate cases: the first rewrites both labels,
    // the second only the status. "incorrect password" is checked only as a first occurrence here.
    const StatusCase cases[] = {
        {"busy", "The user is currently busy.", "Would you like to leave them a message?", true},
        {"private chat busy", "The user is currently busy in another chat.",
         "Would you like to leave them a message?", true},
        {"incorrect password", nullptr, "This user requires a password to contact them.", false},
        {"Connecting...", nullptr, "Connecting...", false},
        {"Ringing...", nullptr, "Ringing...", false},
        {"Busy", nullptr, "Busy", true},
        {"Unable to connect", nullptr, "Unable to connect", true},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case gets a new window, so nothing set by an earlier status (such as a previous
        // incorrect password) carries over.
        TfrmCallingStatus window;
        window.StartCall("Alice", "Berlin", "6b6176696f616c696365", "127.0.0.1", "");
        const QString before = window.lblAction->text();
        EXPECT_EQ(before, "Placing a call to: Alice");
        window.SetStatus(c.text);
        // A null action means the label must still read "Placing a call to: Alice" from StartCall.
        EXPECT_EQ(window.lblAction->text(), c.action ? QString(c.action) : before);
        EXPECT_EQ(window.lblStatus->text(), c.status);
        EXPECT_EQ(window.btnRedial->isEnabled(), c.final);
        EXPECT_EQ(window.btnQM->isEnabled(), c.final);
        EXPECT_EQ(window.timerWaiting->isActive(), !c.final);
        EXPECT_EQ(window.tbWaiting->isVisibleTo(&window), !c.final);
        EXPECT_EQ(window.btnCancel->text(), c.final ? "Close" : "Cancel");
    }
}

// The first "incorrect password" shows the explanation and keeps Redial disabled. The second shows
// the raw text and enables Redial.
TEST_F(CallWindows, OnlyTheFirstIncorrectPasswordIsExplained) {
    TfrmCallingStatus window;
    window.StartCall("Dana", "", "6b6176696f64616e6131", "127.0.0.1", "");
    window.SetStatus("incorrect password");
    EXPECT_FALSE(window.btnRedial->isEnabled());
    window.SetStatus("incorrect password");
    EXPECT_EQ(window.lblStatus->text(), "incorrect password");
    EXPECT_TRUE(window.btnRedial->isEnabled());
}

// The slot is called directly instead of waiting on the 50 ms timer. From 0, each tick adds 1, so
// 100 ticks reach 100. The 101st tick would pass the maximum, so the value stays at 100 and the
// direction flips. The same happens at 0 on the way down.
TEST_F(CallWindows, TheWaitingBarSweepsUpToTheMaximumAndBackDown) {
    TfrmCallingStatus window;
    window.StartCall("Alice", "", "6b6176696f616c696365", "127.0.0.1", "");
    EXPECT_EQ(window.timerWaiting->interval(), 50);
    for (int i = 0; i < 100; ++i)
        window.timerWaitingTimer();
    EXPECT_EQ(window.tbWaiting->value(), 100);
    EXPECT_FALSE(window.WaitingDown);
    window.timerWaitingTimer(); // passes the maximum: held there, turning down
    EXPECT_EQ(window.tbWaiting->value(), 100);
    EXPECT_TRUE(window.WaitingDown);
    for (int i = 0; i < 100; ++i)
        window.timerWaitingTimer();
    EXPECT_EQ(window.tbWaiting->value(), 0);
    EXPECT_TRUE(window.WaitingDown);
    window.timerWaitingTimer(); // passes below 0: held there, turning up
    EXPECT_EQ(window.tbWaiting->value(), 0);
    EXPECT_FALSE(window.WaitingDown);
    window.timerWaitingTimer();
    EXPECT_EQ(window.tbWaiting->value(), 1);
}

// The click at x=2, half the box's height, lands on the check box itself. Unchecking shows the
// plain edit with the same text and stores false. Checking again moves the text back into the
// masked field and empties the plain one.
TEST_F(CallWindows, MaskPasswordKeepsTheTypedTextAndStoresTheChoice) {
    Settings->MaskPasswords = true;
    TfrmScreeningPassword prompt;
    prompt.txtPassword->setText("secret");
    prompt.show();
    QTest::mouseClick(prompt.chkMask, Qt::LeftButton, {}, QPoint(2, prompt.chkMask->height() / 2));
    EXPECT_FALSE(prompt.chkMask->isChecked());
    EXPECT_FALSE(Settings->MaskPasswords);
    EXPECT_TRUE(prompt.txtPasswordEdit->isVisible());
    EXPECT_FALSE(prompt.txtPassword->isVisible());
    EXPECT_EQ(prompt.txtPasswordEdit->text(), "secret");
    QTest::mouseClick(prompt.chkMask, Qt::LeftButton, {}, QPoint(2, prompt.chkMask->height() / 2));
    EXPECT_TRUE(Settings->MaskPasswords);
    EXPECT_EQ(prompt.txtPassword->text(), "secret");
    EXPECT_EQ(prompt.txtPasswordEdit->text(), "");
}

TEST_F(CallWindows, TheCapsLockBalloonWaitsForTheBringToFrontTimer) {
    // A fixed keyboard state lets the test set Caps Lock by hand instead of reading the real
    // keyboard.
    vcl::FixedKeyboardState keys;
    keys.capsLock = true;
    // The previous state is kept so it can be put back at the end.
    vcl::KeyboardState* previous = vcl::setKeyboardState(&keys);
    {
        TfrmScreeningPassword prompt;
        prompt.show();
        EXPECT_TRUE(prompt.BringToFrontTimer->isActive());
        EXPECT_EQ(prompt.BringToFrontTimer->interval(), 800);
        // Caps Lock reported before the first tick shows nothing.
        prompt.KWKeyState1->OnCapsLock(prompt.KWKeyState1);
        EXPECT_EQ(prompt.bcCapsLock->LastBalloon(), nullptr);

        // Calling the slot directly stands in for the 800 ms tick. It stops the timer, arms the
        // Caps Lock check, and shows the balloon at once because Caps Lock is already on.
        prompt.BringToFrontTimerTimer();
        EXPECT_FALSE(prompt.BringToFrontTimer->isActive());
        EXPECT_TRUE(prompt.CapsLockArmed);
        ASSERT_NE(prompt.bcCapsLock->LastBalloon(), nullptr);
        EXPECT_EQ(prompt.bcCapsLock->LastBalloon()->lblTitle->text(), "Caps Lock is On");
        EXPECT_EQ(prompt.bcCapsLock->Control, prompt.txtPassword);

        // From then on every change is checked: Caps Lock off closes the balloon.
        keys.capsLock = false;
        prompt.KWKeyState1->OnCapsLock(prompt.KWKeyState1);
        EXPECT_EQ(prompt.bcCapsLock->LastBalloon(), nullptr);
    }
    // The previous state is restored only after the inner block has destroyed the prompt.
    vcl::setKeyboardState(previous);
}

} // namespace
