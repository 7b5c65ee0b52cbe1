// The incoming-call and quick-message prompts on their own, offscreen: what they show, the
// time-out they take from the settings, help, copying and the skin rule. Their answers are
// tested through the main window (tests/client/shell/KAVMainFormPromptsTest.cpp).
#include "AcceptCallForm.h"
#include "AcceptZapForm.h"
#include "KAV2Settings.h"
#include "QtTestEnvironment.h"
#include "RecordingHelp.h"
#include "TempDir.h"
#include "VclApplication.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <ostream>
#include <string>

namespace {

// Registered with gtest at static initialisation, so its set-up runs before any test in this
// binary; it is parameterized on QApplication, the application type the widgets, clipboard and key
// clicks below use.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

class Prompts : public ::testing::Test {
protected:
    // Settings is a global that the forms read when they are built, so it is created here, before
    // each test body constructs a form, and dropped in TearDown so no test sees another's values.
    void SetUp() override { Settings = std::make_unique<TKAV2Settings>(); }
    void TearDown() override { Settings.reset(); }

    // As a member, the temporary home is constructed before SetUp and destroyed after TearDown, so
    // the settings live and die inside it.
    kavio::test::TempHome home;
};

// The seconds written to CallTimeOut and the interval in milliseconds the prompt's timer is
// expected to have.
struct TimeOutCase {
    int seconds;
    int ms;
};
// Lets gtest name each parameter in its output by its seconds instead of dumping the struct's
// bytes.
void PrintTo(const TimeOutCase& c, std::ostream* os) {
    *os << c.seconds << " s";
}

class CallTimeOut : public Prompts, public ::testing::WithParamInterface<TimeOutCase> {};

TEST_P(CallTimeOut, RunsFromCreationWithTheSettingOrThirtySecondsOutOfRange) {
    // Written before the prompt exists because the timer is already running once the constructor
    // returns.
    Settings->CallTimeOut = GetParam().seconds;
    TfrmAcceptCall prompt;
    // Counting starts at creation, before any show.
    EXPECT_TRUE(prompt.timTimeOut->isActive());
    EXPECT_EQ(prompt.timTimeOut->interval(), GetParam().ms);
}

// In-range seconds are multiplied by 1000 (1 gives 1000, 3600 gives 3600000); 0, -1, 3601 and
// INT_MAX, where 1000 times the value would not fit an int, all fall back to 30000.
INSTANTIATE_TEST_SUITE_P(Seconds, CallTimeOut,
                         ::testing::Values(TimeOutCase{30, 30000}, TimeOutCase{1, 1000},
                                           TimeOutCase{3600, 3600000}, TimeOutCase{0, 30000},
                                           TimeOutCase{-1, 30000}, TimeOutCase{3601, 30000},
                                           TimeOutCase{INT_MAX, 30000}));

TEST_F(Prompts, ACallerWithoutNameOrLocationShowsUnknownAndCtrlCCopiesAField) {
    TfrmAcceptCall prompt;
    // An empty name is shown as "[unknown]"; lookups by object name also check that the widgets
    // carry the names other code finds them by.
    prompt.SetCallerName("");
    prompt.SetCallerLocation("Loopback");
    EXPECT_EQ(prompt.findChild<QLineEdit*>("editName")->text(), "[unknown]");
    EXPECT_EQ(prompt.findChild<QLineEdit*>("editLocation")->text(), "Loopback");
    prompt.SetCallerName("Echo");
    EXPECT_EQ(prompt.editName->text(), "Echo");
    EXPECT_EQ(prompt.CallerName, "Echo");

    prompt.show();
    // The window is made active and the field focused before the key click so that Ctrl+C, sent to
    // the form, copies the focused field's selection; the clipboard is emptied first so leftover
    // text cannot pass the check.
    QApplication::setActiveWindow(&prompt);
    prompt.editLocation->setFocus();
    prompt.editLocation->selectAll();
    QApplication::clipboard()->clear();
    QTest::keyClick(&prompt, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "Loopback");
    // Copying a field does not count as answering the call.
    EXPECT_FALSE(prompt.Answered);
}

TEST_F(Prompts, OnlyTheNoProfileTextDisablesTheFullProfile) {
    TfrmAcceptCall call;
    TfrmAcceptZap zap;
    // Both prompts share TKAVPromptForm, so one loop runs the same profile checks on each through
    // the base pointer.
    for (TKAVPromptForm* prompt : {static_cast<TKAVPromptForm*>(&call), static_cast<TKAVPromptForm*>(&zap)}) {
        auto* details = prompt->findChild<QPushButton*>("btnFullDetails");
        auto* label = prompt->findChild<QLabel*>("lblProfile");
        ASSERT_NE(details, nullptr);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), "Retrieving Profile...");
        EXPECT_EQ(details->text(), "View Full User Profile...");
        prompt->SetProfileText("No Profile Available!");
        EXPECT_FALSE(details->isEnabled());
        EXPECT_EQ(label->text(), "No Profile Available!");
        // Only the exact text with its "!" disables the button; the near misses and the empty text
        // each enable it again right after it was disabled.
        for (const char* text : {"No Picture Available", "Adult Profile", "No Profile Available", ""}) {
            prompt->SetProfileText(text);
            EXPECT_TRUE(details->isEnabled()) << text;
            EXPECT_EQ(prompt->ProfileText, text);
        }
    }
}

TEST_F(Prompts, APictureCoversTheProfileTextAndBadBytesDrawNothing) {
    TfrmAcceptZap zap;
    // Bytes that do not decode make SetPicture return false and leave the picture empty.
    EXPECT_FALSE(zap.SetPicture("not a picture"));
    EXPECT_TRUE(zap.imgCapture->pixmap().isNull());
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    // A 320x240 image encoded as PNG in memory; it is shown at 160x120, half each side, in the
    // very rectangle of the profile label it covers.
    image.save(&buffer, "PNG");
    EXPECT_TRUE(zap.SetPicture(png.toStdString()));
    EXPECT_EQ(zap.imgCapture->pixmap().size(), QSize(160, 120));
    EXPECT_EQ(zap.imgCapture->geometry(), zap.lblProfile->geometry());
}

TEST_F(Prompts, TheQuickMessagePromptNamesTheSenderAndASizeOfZero) {
    TfrmAcceptZap zap;
    EXPECT_EQ(zap.windowTitle(), "Accept Audio/Video Message?");
    zap.SetSender("Echo");
    // A size of zero is still spelled out as "0 bytes".
    zap.SetSize(0);
    EXPECT_EQ(zap.findChild<QLabel*>("lblPrompt")->text(),
              "Echo wants to send you a direct Audio/Video Message.");
    EXPECT_EQ(zap.findChild<QLabel*>("lblSize")->text(), "Size: 0 bytes");
    zap.SetSize(123456);
    EXPECT_EQ(zap.lblSize->text(), "Size: 123456 bytes");
    // "&&" is Qt's escape for one literal ampersand in a button text.
    EXPECT_EQ(zap.findChild<QPushButton*>("btnIgnore")->text(), "Decline && ignore for this session");
}

TEST_F(Prompts, HelpOpensEachPromptsTopicAndASkinChangeFitsTheHelpButton) {
    vcl::RecordingHelp help;
    vcl::HelpService* previous = vcl::setHelp(&help);
    TfrmAcceptCall call;
    TfrmAcceptZap zap;
    call.findChild<QToolButton*>("btnHelp")->click();
    zap.btnHelp->click();
    // The previous help service is put back before the ASSERT below, so a failed assertion cannot
    // leave the recorder installed for later tests.
    vcl::setHelp(previous);
    ASSERT_EQ(help.requests().size(), 2u);
    EXPECT_EQ(help.requests()[0].topic, "HCI_ACCEPTCALL");
    EXPECT_EQ(help.requests()[1].topic, "HCI_ACCEPTZAP");

    EXPECT_EQ(call.size(), QSize(389, 205));
    EXPECT_EQ(zap.size(), QSize(399, 227));
    // After the help button is moved to (300, 150), SkinChanged sizes the form to the button's
    // right and bottom edges plus 8 pixels each way.
    call.btnHelp->move(300, 150);
    call.SkinChanged();
    EXPECT_EQ(call.size(), QSize(300 + call.btnHelp->width() + 8, 150 + call.btnHelp->height() + 8));
}

} // namespace
