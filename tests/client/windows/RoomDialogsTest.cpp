// The room password prompt, the room creation, filter and rating dialogs and the external pal
// dialog, offscreen.
#include "CreateRoomForm.h"
#include "DirFilteringForm.h"
#include "KAV2Settings.h"
#include "KAVIOPalAddExternalForm.h"
#include "KWIni.h"
#include "PasswordPrompt.h"
#include "QtTestEnvironment.h"
#include "RatingChangeForm.h"
#include "RecordingHelp.h"
#include "RoomPasswordForm.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "VclApplication.h"
#include "WhenModal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Registered with gtest at static initialisation so its set-up runs before any test here; it is
// parameterized on QApplication, which the dialogs and key clicks use.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override { Settings = std::make_unique<TKAV2Settings>(); }
    // Every answer a test queued on dialogs must have been used; gtest builds the message after <<
    // only when the check fails, so front() is reached only on a non-empty list.
    void TearDown() override {
        Settings.reset();
        EXPECT_TRUE(dialogs.unanswered().empty()) << dialogs.unanswered().front();
    }

    kavio::test::TempHome home;
    // Holds the answers queued for message boxes and records the boxes that were shown.
    vcl::ScriptedDialogs dialogs;
};

using RoomPassword = Dialogs;

TEST_F(RoomPassword, ThePasswordComesFromTheVisibleEditAndTheMaskIsRemembered) {
    // With masking on, the masked edit txtPassword is the one shown.
    Settings->MaskPasswords = true;
    TfrmRoomPassword prompt;
    prompt.setWindowTitle("Password Required - Lobby");
    prompt.show();
    EXPECT_TRUE(prompt.Prompt->txtPassword->isVisible());
    prompt.Prompt->txtPassword->setText("s3cret");
    EXPECT_EQ(prompt.Password(), "s3cret");

    // Unmasking swaps to txtPasswordEdit and carries the text over, and Password() reads the shown
    // edit. The choice is written to the settings at once, so a prompt built next starts unmasked.
    prompt.Prompt->chkMask->click();
    EXPECT_TRUE(prompt.Prompt->txtPasswordEdit->isVisible());
    EXPECT_EQ(prompt.Password(), "s3cret");
    EXPECT_FALSE(Settings->MaskPasswords);
    TfrmRoomPassword next;
    EXPECT_FALSE(next.Prompt->chkMask->isChecked());

    QTest::keyClick(prompt.Prompt->txtPasswordEdit, Qt::Key_Return);
    EXPECT_EQ(prompt.result(), vcl::mrOk);
}

TEST_F(RoomPassword, EscapeCancels) {
    TfrmRoomPassword prompt;
    prompt.show();
    // VisibleEdit is used because which edit shows depends on the remembered mask choice.
    QTest::keyClick(prompt.Prompt->VisibleEdit(), Qt::Key_Escape);
    EXPECT_FALSE(prompt.isVisible());
    EXPECT_EQ(prompt.result(), vcl::mrCancel);
}

using CreateRoom = Dialogs;

TEST_F(CreateRoom, AnExistingNameKeepsItOpenOneDifferingInCaseIsAccepted) {
    TfrmCreateRoom dialog;
    dialog.ExistingRooms = {"Lobby", "Music Lounge"};
    dialog.show();
    // The answer for the error box is queued before the key press that raises it, so the box is
    // answered without anyone clicking.
    dialogs.answerMessageBox(vcl::mrOk, false, "room name already exists");
    dialog.txtRoomName->setText("Music Lounge");
    // Return in the password field tries to create; an exact duplicate of an existing name keeps
    // the dialog open behind an "Error" box.
    QTest::keyClick(dialog.txtPassword, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(dialogs.messageBoxes().size(), 1u);
    EXPECT_EQ(dialogs.messageBoxes()[0].caption, "Error");

    // The comparison minds case: "music lounge" is not "Music Lounge", so it is accepted with
    // mrOk.
    dialog.txtRoomName->setText("music lounge");
    dialog.btnCreate->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), vcl::mrOk);
    EXPECT_EQ(dialog.txtPassword->echoMode(), QLineEdit::Password);
}

TEST_F(CreateRoom, HelpOpensItsTopicAndEscapeCancels) {
    vcl::RecordingHelp help;
    vcl::HelpService* previous = vcl::setHelp(&help);
    TfrmCreateRoom dialog;
    dialog.show();
    dialog.btnHelp->click();
    EXPECT_EQ(help.last().topic, "HCI_CREATEROOM");
    QTest::keyClick(dialog.txtRoomName, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), vcl::mrCancel);
    // The previous help service is put back only after the Escape check, so the recorder stays
    // installed while the dialog is open.
    vcl::setHelp(previous);
}

using DirFiltering = Dialogs;

TEST_F(DirFiltering, OkWritesBothChoicesCancelWritesNothing) {
    Settings->OnlyCams = true;
    // Cancel runs first: it leaves OnlyProfiles false, so the second dialog again starts unchecked
    // and the click checks it. With OK first, the cancel pass would start checked and its click
    // would uncheck the box.
    for (bool ok : {false, true}) {
        TfrmDirFiltering dialog;
        EXPECT_TRUE(dialog.chkOnlyCams->isChecked());
        EXPECT_FALSE(dialog.chkOnlyProfiles->isChecked());
        dialog.show();
        dialog.chkOnlyProfiles->click();
        (ok ? dialog.btnOK : dialog.btnCancel)->click();
        EXPECT_EQ(Settings->OnlyProfiles, ok);
        // OnlyCams stays true either way: OK writes the box's unchanged state back rather than
        // clearing it.
        EXPECT_TRUE(Settings->OnlyCams);
    }
    vcl::RecordingHelp help;
    vcl::HelpService* previous = vcl::setHelp(&help);
    TfrmDirFiltering dialog;
    dialog.btnHelp->click();
    EXPECT_EQ(help.last().topic, "HCI_DIRECTORYFILTERING");
    vcl::setHelp(previous);
}

using RatingChange = Dialogs;

TEST_F(RatingChange, OkIsPossibleOnlyWithAllFourBoxesAndSavesTheUserInformation) {
    Settings->NickName = "Ann";
    Settings->Location = "Oslo";
    bool sawGating = false;
    // The lambda drives the dialog that Execute opens below; sawGating proves it ran.
    kavio::test::whenModal<TfrmRatingChange>([&](TfrmRatingChange& d) {
        EXPECT_EQ(d.txtNickName->text(), "Ann");
        EXPECT_FALSE(d.btnOK->isEnabled());
        // OK stays disabled until all four boxes are checked, and unchecking any one disables it
        // again.
        for (QCheckBox* box : {d.Checkbox1, d.CheckBox2, d.CheckBox3}) {
            box->click();
            EXPECT_FALSE(d.btnOK->isEnabled());
        }
        d.CheckBox4->click();
        EXPECT_TRUE(d.btnOK->isEnabled());
        d.CheckBox2->click();
        EXPECT_FALSE(d.btnOK->isEnabled());
        d.CheckBox2->click();
        sawGating = true;
        d.txtComment->setText("Chess only");
        d.btnOK->click();
    });
    EXPECT_TRUE(TfrmRatingChange::Execute());
    EXPECT_TRUE(sawGating);
    EXPECT_EQ(Settings->Comment, "Chess only");
    // Written at once, not at exit.
    EXPECT_EQ(KWIni::ReadString(Settings->AppFolder + "kavio.ini", "UserInfo", "Comment", ""), "Chess only");
}

TEST_F(RatingChange, CancelKeepsTheSettings) {
    Settings->Comment = "before";
    kavio::test::whenModal<TfrmRatingChange>([](TfrmRatingChange& d) {
        d.txtComment->setText("after");
        d.btnCancel->click();
    });
    EXPECT_FALSE(TfrmRatingChange::Execute());
    EXPECT_EQ(Settings->Comment, "before");
}

using PalAddExternal = Dialogs;

// index picks the cboSystem entry; network and expectedNick are what Execute is expected to return
// for it.
struct PalAnswer {
    const char* what;
    int index;
    std::string screenName;
    std::string nickName;
    int network;
    std::string expectedNick;
};

TEST_F(PalAddExternal, AddGivesTheNetworkNumberAndANickname) {
    // In these cases the network number is the list index plus one (0 gives 1, 2 gives 3, 3 gives
    // 4). A typed nickname keeps its spaces, and a blank one falls back to the screen name.
    const PalAnswer cases[] = {{"ICQ, nickname typed", 0, "12345", " Bob ", 1, " Bob "},
                               {"Yahoo, blank nickname", 3, "bob_y", "", 4, "bob_y"},
                               {"MSN", 2, "bob@hotmail.com", "Bobby", 3, "Bobby"}};
    for (const PalAnswer& c : cases) {
        kavio::test::whenModal<TfrmKAVIOPalAddExternal>([&](TfrmKAVIOPalAddExternal& d) {
            EXPECT_EQ(d.cboSystem->currentText(), "ICQ");
            EXPECT_FALSE(d.btnAdd->isEnabled());
            // Add follows the screen name: one typed character enables it, and deleting it
            // disables it again.
            QTest::keyClicks(d.txtScreenName, "x");
            EXPECT_TRUE(d.btnAdd->isEnabled());
            QTest::keyClick(d.txtScreenName, Qt::Key_Backspace);
            EXPECT_FALSE(d.btnAdd->isEnabled());
            d.cboSystem->setCurrentIndex(c.index);
            d.txtScreenName->setText(QString::fromStdString(c.screenName));
            d.txtNickName->setText(QString::fromStdString(c.nickName));
            d.btnAdd->click();
        });
        int network = 0;
        std::string screen, nick;
        ASSERT_TRUE(TfrmKAVIOPalAddExternal::Execute(network, screen, nick)) << c.what;
        EXPECT_EQ(network, c.network) << c.what;
        EXPECT_EQ(screen, c.screenName) << c.what;
        EXPECT_EQ(nick, c.expectedNick) << c.what;
    }
}

TEST_F(PalAddExternal, CancelLeavesTheResultsAlone) {
    kavio::test::whenModal<TfrmKAVIOPalAddExternal>([](TfrmKAVIOPalAddExternal& d) {
        d.txtScreenName->setText("someone");
        d.btnCancel->click();
    });
    // The outputs start with odd values so the test can show that Cancel writes none of them.
    int network = -7;
    std::string screen = "keep", nick = "keep";
    EXPECT_FALSE(TfrmKAVIOPalAddExternal::Execute(network, screen, nick));
    EXPECT_EQ(network, -7);
    EXPECT_EQ(screen, "keep");
    EXPECT_EQ(nick, "keep");
}

} // namespace
