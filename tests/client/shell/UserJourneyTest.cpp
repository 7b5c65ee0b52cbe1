// One user's way through the client, through the real main window on the test engine's
// default world: the first-run wizard on a fresh folder, then a normal start; log in, find Echo
// in the directory, call it, chat, hang up, send it a quick message and read its reply in the
// message center, change an option, switch the skin, exit, and start again to find the option
// kept.
#include "MainFormFixture.h"

#include "AcceptZapForm.h"
#include "ComposeMessageForm.h"
#include "DirectoryForm.h"
#include "Editor.h"
#include "FirstRunForm.h"
#include "IssuesForm.h"
#include "KAV2StatusBar.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "KavioVideoMan.h"
#include "KeystrokeMemo.h"
#include "ListView.h"
#include "MessageCenterForm.h"
#include "OptionsForm.h"
#include "PrivChatForm.h"
#include "SkinData.h"
#include "VideoImage.h"
#include "VideoWindowForm.h"
#include "Viewer.h"
#include "WhenModal.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gmock/gmock.h>

using namespace mainform_test;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

const std::string EchoUid = "6b6176696f6563686f31";

class UserJourney : public MainFormFixture {
protected:
    void TearDown() override {
        MainFormFixture::TearDown();
        qApp->setStyleSheet(QString());
    }
    vcl::ListView& users() { return *form().FDirectory->findChild<vcl::ListView*>("lvUsers"); }
    QTreeWidgetItem* rowNamed(const std::string& caption) {
        for (int i = 0; i < users().topLevelItemCount(); ++i)
            if (users().topLevelItem(i)->text(0).toStdString() == caption)
                return users().topLevelItem(i);
        return nullptr;
    }
    void doubleClick(const std::string& caption) {
        QTreeWidgetItem* row = rowNamed(caption);
        ASSERT_NE(row, nullptr) << caption;
        users().setCurrentItem(row);
        emit users().itemDoubleClicked(row, 0);
    }
    std::string status(const char* panel) {
        return form().FDirectory->findChild<QLabel*>(panel)->text().toStdString();
    }
    // Ends the running client and reads the settings back as a new start does.
    void exitAndReload() {
        form().close();
        form_.reset();
        Settings = std::make_unique<TKAV2Settings>();
    }
};

TEST_F(UserJourney,
       FirstRunThenLogInCallEchoSendAQuickMessageReadTheReplyChangeAnOptionSwitchTheSkinAndExit) {
    // First run on a fresh folder: the wizard asks for the rating, the user's details and the
    // camera, and Finish stores them.
    Settings = std::make_unique<TKAV2Settings>();
    ASSERT_TRUE(Settings->FirstRun);
    dialogs_.answerMessageBox(vcl::mrYes, false, "Use Agreement");
    bool wizardShown = false;
    kavio::test::whenModal<TfrmFirstRun>([&](TfrmFirstRun& w) {
        wizardShown = true;
        w.btnNext->click();
        w.optRatedA->setChecked(true);
        w.btnNext->click();
        ASSERT_EQ(w.Step(), TfrmFirstRun::UserInfoStep);
        w.txtNickName->setText("Traveller");
        w.btnNext->click();
        w.btnNext->click();
        ASSERT_EQ(w.Step(), TfrmFirstRun::VideoStep);
        EXPECT_TRUE(runUntil([] { return ConMan && !ConMan->CaptureStopWatch; }));
        w.btnNext->click();
        if (w.isVisible()) {
            ADD_FAILURE() << "the wizard was left open on step " << w.Step();
            w.done(vcl::mrCancel);
        }
    });
    started();
    EXPECT_TRUE(wizardShown);
    exitAndReload();
    dwyco_script::clearLog();

    // The normal start: the wizard's choices are kept and it does not show again.
    EXPECT_FALSE(Settings->FirstRun);
    EXPECT_TRUE(Settings->AdultRating);
    EXPECT_EQ(Settings->NickName, "Traveller");
    Settings->AutoAcceptQM = false;
    Settings->ReuseProfile = false;
    TfrmKAV2Main& f = started();
    EXPECT_FALSE(f.FFirstRun);

    // Log in; the directory lists the server, and entering it lists its users. The engine may
    // have downloaded the login server's directory before the server list was drawn, and then
    // its users are listed already.
    ASSERT_TRUE(runUntil([] { return callbackSeen("login_result"); }));
    ASSERT_TRUE(runUntil(
        [&] { return f.FDirectory && f.DirectoryShown && (rowNamed("KAVIO Adult") || rowNamed("Echo")); }));
    runUntil([] { return dwyco_script::pendingCallbacks() == 0; });
    if (rowNamed("KAVIO Adult")) {
        f.FDirectory->RefreshList();
        doubleClick("KAVIO Adult");
    }
    ASSERT_TRUE(runUntil([&] { return status("sbPanel1") == "Online!" && rowNamed("Echo"); }));

    // Call Echo: the chat opens beside the video window, which shows Echo's test pattern.
    doubleClick("Echo");
    ASSERT_TRUE(runUntil([&] { return !f.FPrivateChats.empty() && f.FPrivateChats.front(); }, 10000));
    QPointer<TfrmPrivChat> chat = f.FPrivateChats.front();
    EXPECT_FALSE(f.DirectoryShown);
    auto* videos = dynamic_cast<TKAV2VideoMan*>(f.ConMan->VideoMan.get());
    ASSERT_NE(videos, nullptr);
    TfrmVideoWindow* video = videos->FindVideoWindow(TKAV2VideoMan::fmChannel, chat->ChannelId);
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(runUntil([&] { return video->FrameWidth() > 0; }, 10000));

    // What the user types comes back from Echo.
    chat->activateWindow();
    chat->memoLocal->setFocus();
    QTest::keyClicks(chat->memoLocal, "hello");
    EXPECT_TRUE(runUntil([&] { return chat->memoRemote->toPlainText() == "hello"; }, 10000));

    // Hang up: the chat goes and the directory comes back.
    chat->btnHangup->click();
    EXPECT_TRUE(runUntil([&] { return chat.isNull(); }, 10000));
    EXPECT_THAT(f.FPrivateChats, IsEmpty());
    EXPECT_TRUE(f.DirectoryShown);

    // A quick message to Echo; its reply is offered, accepted, and lights the message indicators.
    QPointer<TfrmComposeMessage> composer =
        KAVIOWinMan::ComposeMessage("Echo", "Loopback", EchoUid, -1, "", "");
    ASSERT_TRUE(composer);
    ASSERT_TRUE(runUntil([&] { return !composer->imgVideo->pixmap().isNull(); }, 10000));
    composer->richMessage->setPlainText("Hello Echo");
    composer->btnSendClick();
    ASSERT_TRUE(runUntil([] { return KAVIOWinMan::FindForm("TfrmAcceptZap") != nullptr; }, 10000));
    qobject_cast<TfrmAcceptZap*>(KAVIOWinMan::FindForm("TfrmAcceptZap"))->btnAccept->click();
    EXPECT_TRUE(runUntil([&] { return f.sbMain->ItemState("QM"); }, 30000));
    EXPECT_TRUE(f.sbMain->BlinkMessage());
    EXPECT_TRUE(f.FDirectory->findChild<QTimer*>("timMCblinker")->isActive());
    if (composer)
        composer->close();

    // Read the reply in the message center: selecting the unread row shows it and marks it read.
    f.btnMessageCenter->click();
    ASSERT_TRUE(f.FMessageCenter);
    TfrmMessageCenter& mc = *f.FMessageCenter;
    EXPECT_TRUE(mc.isVisible());
    ASSERT_TRUE(runUntil([&] { return mc.lvUnread->topLevelItemCount() == 1; }));
    QTreeWidgetItem* unread = mc.lvUnread->topLevelItem(0);
    EXPECT_EQ(unread->text(0).toStdString(), "Echo@Loopback");
    EXPECT_EQ(vcl::ListView::ImageIndex(unread), TfrmMessageCenter::RowNew);
    mc.lvUnread->setCurrentItem(unread, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_TRUE(runUntil([&] { return mc.rvMessage->toPlainText().contains("Thanks for your message!"); }));
    EXPECT_THAT(mc.rvMessage->toPlainText().toStdString(),
                AllOf(HasSubstr("From: Echo@Loopback"), HasSubstr("This is Echo, the test user.")));
    EXPECT_EQ(vcl::ListView::ImageIndex(unread), TfrmMessageCenter::RowRead);

    // Change an option: profile windows are reused from now on.
    kavio::test::whenModal<TfrmOptions>([](TfrmOptions& options) {
        options.findChild<QCheckBox*>("chkReuseProfileWindows")->setChecked(true);
        options.btnOk->click();
    });
    f.ShowOptions();
    EXPECT_TRUE(Settings->ReuseProfile);

    // Switch the skin.
    const std::string slate = KWFiles::AppFolder() + "Skins/Slate/skin.ini";
    f.ChangeSkin(slate);
    EXPECT_THAT(qApp->styleSheet().toStdString(), HasSubstr("Skins/Slate/"));

    // Exit: the message center asks about the message still in its unread list, and the user
    // saves it; a new start finds the option and the skin as they were left.
    bool askedAboutUnread = false;
    kavio::test::whenModal<TfrmIssues>([&](TfrmIssues& w) {
        askedAboutUnread = true;
        w.btnSaveThem->click();
    });
    exitAndReload();
    EXPECT_TRUE(askedAboutUnread);
    EXPECT_EQ(countOf("dwyco_save_message"), 1u);
    dwyco_script::clearLog();
    EXPECT_TRUE(Settings->ReuseProfile);
    EXPECT_EQ(Settings->SkinFile, slate);
    TfrmKAV2Main& again = started();
    EXPECT_TRUE(runUntil([] { return callbackSeen("login_result"); }));
    EXPECT_EQ(again.spSkinData->FileName().toStdString(), slate);
}

} // namespace
