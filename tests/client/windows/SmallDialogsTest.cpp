// The start-up password prompt, the program's message window and the about box, offscreen.
#include "BalloonControl.h"
#include "KAV2Settings.h"
#include "KAVIOAboutForm.h"
#include "KAVIOglobal.h"
#include "KeyboardState.h"
#include "LoginPasswordForm.h"
#include "QtTestEnvironment.h"
#include "ScriptedDialogs.h"
#include "SkinnedDialogService.h"
#include "SkinnedMessageForm.h"
#include "TempDir.h"
#include "VclApplication.h"
#include "WhenModal.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Registers a QApplication-based test environment with gtest, which takes ownership of it. The
// pointer exists only so the registration runs during static initialisation, before any test
// builds a widget.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

using ::testing::HasSubstr;

// Gives each test a fresh global Settings object and scripted message-box answers, then checks at
// the end that every scripted answer was used.
class WithSettings : public ::testing::Test {
protected:
    void SetUp() override { Settings = std::make_unique<TKAV2Settings>(); }
    void TearDown() override {
        // Balloons are hidden first, while Settings still exists, so no balloon shown by one test
        // stays up into the next.
        TBalloonControl::HideAll();
        Settings.reset();
        // The streamed front() is evaluated only when the check fails, so an empty list never
        // reaches it.
        EXPECT_TRUE(dialogs.unanswered().empty()) << dialogs.unanswered().front();
    }

    kavio::test::TempHome home;
    vcl::ScriptedDialogs dialogs;
};

// ---- the start-up password prompt ----

using LoginPrompt = WithSettings;

// The password compare is case-sensitive: "Open Sesame" against "open sesame" brings one error box
// and leaves the prompt open, then Return with the exact text closes it with mrOk.
TEST_F(LoginPrompt, AWrongPasswordKeepsItOpenTheRightOneGivesOk) {
    ASSERT_TRUE(Settings->SetStartingPW("open sesame"));
    TfrmLoginPassword prompt;
    prompt.show();
    // Scripted before the click, since the box is raised during it; the predicate accepts only
    // this exact text with the error icon.
    dialogs.answerMessageBox(vcl::mrOk, false, [](const vcl::MessageBoxRequest& r) {
        return r.text == "Incorrect Password, Please try again.\n" && r.icon == vcl::MsgIcon::Error;
    });
    prompt.txtPasswordEdit->setText("Open Sesame");
    prompt.btnOK->click();
    EXPECT_TRUE(prompt.isVisible());
    EXPECT_EQ(dialogs.messageBoxes().size(), 1u);

    prompt.txtPasswordEdit->setText("open sesame");
    QTest::keyClick(prompt.txtPasswordEdit, Qt::Key_Return);
    EXPECT_FALSE(prompt.isVisible());
    EXPECT_EQ(prompt.result(), vcl::mrOk);
}

TEST_F(LoginPrompt, EscapeAndCancelCancel) {
    ASSERT_TRUE(Settings->SetStartingPW("x"));
    // The typed password is the right one, so Escape and Cancel must each give mrCancel rather
    // than a password check.
    for (bool escape : {true, false}) {
        TfrmLoginPassword prompt;
        prompt.show();
        prompt.txtPasswordEdit->setText("x");
        if (escape)
            QTest::keyClick(prompt.txtPasswordEdit, Qt::Key_Escape);
        else
            prompt.btnCancel->click();
        EXPECT_FALSE(prompt.isVisible());
        EXPECT_EQ(prompt.result(), vcl::mrCancel);
    }
}

// Each click of the mask box swaps the shown edit, carries the text across and writes
// MaskPasswords; a new prompt takes the setting at construction.
TEST_F(LoginPrompt, TheMaskBoxMovesTheTextAndWritesTheSetting) {
    Settings->MaskPasswords = false;
    TfrmLoginPassword prompt;
    prompt.show();
    EXPECT_FALSE(prompt.chkMask->isChecked());
    EXPECT_TRUE(prompt.txtPasswordEdit->isVisible());
    EXPECT_FALSE(prompt.txtPassword->isVisible());
    prompt.txtPasswordEdit->setText("secret");

    // Unmasked to masked: the text moves to the password-echo edit and the plain edit is emptied.
    prompt.chkMask->click();
    EXPECT_TRUE(prompt.txtPassword->isVisible());
    EXPECT_EQ(prompt.txtPassword->text(), "secret");
    EXPECT_EQ(prompt.txtPassword->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(prompt.txtPasswordEdit->text().isEmpty());
    EXPECT_TRUE(Settings->MaskPasswords);

    prompt.chkMask->click();
    EXPECT_EQ(prompt.txtPasswordEdit->text(), "secret");
    EXPECT_FALSE(Settings->MaskPasswords);

    Settings->MaskPasswords = true;
    TfrmLoginPassword masked;
    EXPECT_TRUE(masked.chkMask->isChecked());
}

// A fixed keyboard state replaces the real one, so Caps Lock reads as on without touching the
// keyboard.
TEST_F(LoginPrompt, CapsLockOnShowsTheBalloonAtThePasswordEditOnActivationAndItsKeyClosesIt) {
    vcl::FixedKeyboardState keys;
    keys.capsLock = true;
    vcl::KeyboardState* previous = vcl::setKeyboardState(&keys);
    Settings->MaskPasswords = true;
    {
        TfrmLoginPassword prompt;
        prompt.show();
        prompt.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&prompt));
        TBalloon* balloon = prompt.bcCapsLock->LastBalloon();
        ASSERT_NE(balloon, nullptr);
        EXPECT_TRUE(balloon->isVisible());
        EXPECT_EQ(balloon->lblTitle->text(), "Caps Lock is On");
        EXPECT_EQ(prompt.bcCapsLock->Duration, 30000);
        // Below the edit's bottom-right corner.
        const QPoint corner = prompt.txtPassword->mapToGlobal(
            QPoint(prompt.txtPassword->width(), prompt.txtPassword->height()));
        // The balloon's arrow tip, in global coordinates, must land exactly on the password edit's
        // bottom-right corner.
        EXPECT_EQ(balloon->pos() + balloon->ArrowTip(), corner);
        EXPECT_GT(balloon->y() + balloon->height() / 2, corner.y());

        // Cleared before the key press, so when the Caps Lock key arrives the state reads as off,
        // and the balloon must be gone afterwards.
        keys.capsLock = false;
        prompt.txtPassword->setFocus();
        QTest::keyClick(prompt.txtPassword, Qt::Key_CapsLock);
        EXPECT_EQ(prompt.bcCapsLock->LastBalloon(), nullptr);
    }
    // Restored after the block, so the prompt is destroyed while the fixed state is still
    // installed.
    vcl::setKeyboardState(previous);
}

// ---- the program's message window ----

struct MaskCase {
    // Bits of the button mask, as the cases below show: 1 Yes, 2 No, 4 OK, 8 Cancel; 3 is Yes and
    // No, 12 OK and Cancel, 15 all four.
    uint16_t mask;
    bool yes, no, ok, cancel;
};
void PrintTo(const MaskCase& c, std::ostream* os) {
    *os << "mask " << c.mask;
}

class MessageWindowButtons : public ::testing::TestWithParam<MaskCase> {};

// Each visible button is 90 wide, in Yes, No, OK, Cancel order, with the last one ending within 30
// pixels of the right edge. Return gives mrOk even when OK is hidden, as with mask 1.
TEST_P(MessageWindowButtons, ShowOnlyTheMasksButtonsPackedRightAndEnterStillGivesOk) {
    TfrmSkinnedMessage box;
    box.FButtons = GetParam().mask;
    box.show();
    EXPECT_EQ(box.pnlYes->isVisible(), GetParam().yes);
    EXPECT_EQ(box.pnlNo->isVisible(), GetParam().no);
    EXPECT_EQ(box.pnlOk->isVisible(), GetParam().ok);
    EXPECT_EQ(box.pnlCancel->isVisible(), GetParam().cancel);
    int rightmost = 0;
    for (QPushButton* b : {box.pnlYes, box.pnlNo, box.pnlOk, box.pnlCancel})
        if (b->isVisible()) {
            EXPECT_EQ(b->width(), 90);
            EXPECT_GT(b->x(), rightmost) << "left to right Yes, No, OK, Cancel";
            rightmost = b->x();
        }
    EXPECT_GT(rightmost + 90, box.width() - 30) << "packed to the right";
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(box.result(), vcl::mrOk);
}

INSTANTIATE_TEST_SUITE_P(Masks, MessageWindowButtons,
                         ::testing::Values(MaskCase{1, true, false, false, false},
                                           MaskCase{3, true, true, false, false},
                                           MaskCase{4, false, false, true, false},
                                           MaskCase{12, false, false, true, true},
                                           MaskCase{15, true, true, true, true}));

// A long message with a prompt: the label is at least as tall as its wrapped text needs, and
// message, check box and OK button stack without overlap.
TEST(SkinnedMessageTest, ALongNoteWithItsBoxShowsAllItsText) {
    TfrmSkinnedMessage box;
    box.SetTitle("Please Note");
    box.SetMessage(
        "Please note that if the offline Pal has not run the OffLine Message enabled KAVIO (v5.5.5 "
        "or later) yet, your message send will fail.");
    box.FIcon = TfrmSkinnedMessage::IconInformation;
    box.FPromptText = "Don't Show me this again";
    box.show();
    // Runs pending events so layout work posted by show is done before geometry is read.
    QCoreApplication::processEvents();
    EXPECT_GE(box.lblMessage->height(), box.lblMessage->heightForWidth(box.lblMessage->width()));
    EXPECT_GE(box.chkPrompt->width(), box.chkPrompt->sizeHint().width());
    EXPECT_GE(box.chkPrompt->height(), box.chkPrompt->sizeHint().height());
    EXPECT_LE(box.lblMessage->geometry().bottom(), box.chkPrompt->geometry().top());
    EXPECT_LE(box.chkPrompt->geometry().bottom(), box.pnlOk->geometry().top());
}

// Member pointers pair each button with the number its click must leave in result(): Yes 6, No 7,
// OK 1, Cancel 2.
TEST(MessageWindow, ButtonsGiveTheirResultsAndEscapeCancels) {
    const std::vector<std::pair<QPushButton * TfrmSkinnedMessage::*, int>> buttons = {
        {&TfrmSkinnedMessage::pnlYes, 6},
        {&TfrmSkinnedMessage::pnlNo, 7},
        {&TfrmSkinnedMessage::pnlOk, 1},
        {&TfrmSkinnedMessage::pnlCancel, 2}};
    for (const auto& [button, result] : buttons) {
        TfrmSkinnedMessage box;
        box.FButtons = 15;
        box.show();
        (box.*button)->setFocus();
        (box.*button)->click();
        EXPECT_EQ(box.result(), result);
    }
    TfrmSkinnedMessage box;
    box.FButtons = 3;
    box.show();
    box.pnlYes->setFocus();
    // With mask 3 no Cancel button is shown, yet Escape still gives mrCancel.
    QTest::keyClick(box.pnlYes, Qt::Key_Escape);
    EXPECT_EQ(box.result(), vcl::mrCancel);
    TfrmSkinnedMessage focused;
    focused.FButtons = 3;
    focused.show();
    focused.pnlNo->setFocus();
    // Enter with No focused still gives mrOk, not No's result.
    QTest::keyClick(focused.pnlNo, Qt::Key_Enter);
    EXPECT_EQ(focused.result(), vcl::mrOk) << "Enter is the box's, not the focused button's";
}

// Only the question icon shows, at 8,8. The check box stays hidden without prompt text, and with
// it shows that text below the message label.
TEST(MessageWindow, OneIconAndTheCheckBoxUnderTheMessageOnlyWithAPromptText) {
    TfrmSkinnedMessage box;
    box.FIcon = TfrmSkinnedMessage::IconQuestion;
    box.SetMessage("Really?");
    box.show();
    EXPECT_TRUE(box.imgQuestion->isVisible());
    EXPECT_FALSE(box.imgWarning->isVisible() || box.imgError->isVisible() || box.imgInfo->isVisible());
    EXPECT_EQ(box.imgQuestion->pos(), QPoint(8, 8));
    EXPECT_FALSE(box.chkPrompt->isVisible());

    TfrmSkinnedMessage prompt;
    prompt.SetMessage("Really?");
    prompt.FPromptText = "Don't Show me this again";
    prompt.show();
    EXPECT_TRUE(prompt.chkPrompt->isVisible());
    EXPECT_EQ(prompt.chkPrompt->text(), "Don't Show me this again");
    EXPECT_GE(prompt.chkPrompt->y(), prompt.lblMessage->y() + prompt.lblMessage->height());
}

// Ctrl+C puts a text rendering on the clipboard: title and message each under a 25-dash rule, then
// mask 12's buttons as bracketed names, each followed by a space.
TEST(MessageWindow, CtrlCCopiesATextPictureOfTheBox) {
    TfrmSkinnedMessage box;
    box.SetTitle("Title");
    box.SetMessage("The message");
    box.FButtons = 12;
    box.show();
    QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
    const QString line(25, '-');
    EXPECT_EQ(QApplication::clipboard()->text(),
              line + "\nTitle\n" + line + "\nThe message\n" + line + "\n[ OK ] [ Cancel ] ");
}

// ---- the check box through SkinMessageBoxPrompt and the client's dialog service ----

void whenBoxShows(std::function<void(TfrmSkinnedMessage&)> look) {
    // Each use below is armed before the call that shows the box, and its callback closes the box,
    // which lets that call return.
    kavio::test::whenModal<TfrmSkinnedMessage>(std::move(look));
}

// The result is the check box state at close, whatever closed it: checked then No gives true;
// Escape unchecked gives false; checked twice then OK gives false.
TEST(SkinMessageBoxPrompt, ReturnsTheCheckBoxWhicheverButtonClosed) {
    SkinnedDialogService service;
    // Routes dialogs through the skinned service; the previous service is put back at the end.
    vcl::DialogService* previous = vcl::setDialogs(&service);
    std::string title;
    whenBoxShows([&](TfrmSkinnedMessage& box) {
        title = box.windowTitle().toStdString();
        EXPECT_TRUE(box.imgInfo->isVisible());
        EXPECT_TRUE(box.pnlNo->isVisible());
        box.chkPrompt->click();
        box.pnlNo->click();
    });
    // Mask 3 shows Yes and No; the title argument becomes the window title and piInformation shows
    // the info icon.
    EXPECT_TRUE(KAVIOglobal::SkinMessageBoxPrompt("Notice", "Text", 3, KAVIOglobal::piInformation));
    EXPECT_EQ(title, "Notice");

    whenBoxShows([](TfrmSkinnedMessage& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    EXPECT_FALSE(KAVIOglobal::SkinMessageBoxPrompt("Notice", "Text", 4, KAVIOglobal::piWarning));

    whenBoxShows([](TfrmSkinnedMessage& box) {
        box.chkPrompt->click();
        box.chkPrompt->click();
        box.pnlOk->click();
    });
    EXPECT_FALSE(KAVIOglobal::SkinMessageBoxPrompt("Notice", "Text", 4, KAVIOglobal::piWarning));

    // The plain message boxes show in the same window, titled after their kind.
    whenBoxShows([&](TfrmSkinnedMessage& box) {
        title = box.windowTitle().toStdString();
        EXPECT_FALSE(box.chkPrompt->isVisible());
        EXPECT_EQ(box.lblMessage->text(), "Gone");
        box.pnlYes->click();
    });
    // With an empty title the box is titled after its type, here "Error". It shows no check box
    // and returns the clicked button's result.
    EXPECT_EQ(KAVIOglobal::SkinMessageBox("", "Gone", vcl::mbYes | vcl::mbNo, KAVIOglobal::mtError),
              vcl::mrYes);
    EXPECT_EQ(title, "Error");
    vcl::setDialogs(previous);
}

// The box's parent is the owner passed in, or the application's main form when the owner is null;
// the loop checks both cases.
TEST(SkinMessageBox, BelongsToTheWindowThatAsksElseToTheMainWindow) {
    SkinnedDialogService service;
    vcl::DialogService* previous = vcl::setDialogs(&service);
    QWidget main;
    QWidget asking;
    vcl::Application::instance().setMainForm(&main);
    for (QWidget* owner : {&asking, static_cast<QWidget*>(nullptr)}) {
        QWidget* parent = nullptr;
        whenBoxShows([&](TfrmSkinnedMessage& box) {
            parent = box.parentWidget();
            box.pnlNo->click();
        });
        EXPECT_EQ(KAVIOglobal::SkinMessageBox("", "Sure?", vcl::mbYes | vcl::mbNo,
                                              KAVIOglobal::mtConfirmation, owner),
                  vcl::mrNo);
        EXPECT_EQ(parent, owner ? owner : &main);
    }
    // Cleared because main is a local widget destroyed when the test ends.
    vcl::Application::instance().setMainForm(nullptr);
    vcl::setDialogs(previous);
}

// ---- the about box ----

TEST_F(WithSettings, TheAboutBoxNamesTheTitleVersionAndNotice) {
    // Title and notice are set before the form is built and checked before show, so construction
    // fills the labels. The window title stays "About KAVIO" whatever the application title is.
    vcl::Application::instance().setTitle("KAVIO 5");
    Settings->AboutNotice = "Our notice";
    TfrmKAVIOAbout about;
    EXPECT_EQ(about.lblAppTitle->text(), "KAVIO 5 Version " + QString::fromStdString(Settings->Version));
    EXPECT_EQ(about.lblNotice->text(), "Our notice");
    about.show();
    about.btnOk->click();
    EXPECT_EQ(about.result(), vcl::mrOk);
    EXPECT_EQ(about.windowTitle(), "About KAVIO");
}

} // namespace
