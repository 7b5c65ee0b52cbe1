// Profile viewers, user details and the external pal dialog through the real main window on
// the default world.
#include "MainFormFixture.h"

#include "ComposeMessageForm.h"
#include "KAVIOConMan.h"
#include "KAVIOPalAddExternalForm.h"
#include "KAVIOWinMan.h"
#include "ProfileGetForm.h"
#include "UserDetailsForm.h"
#include "WhenModal.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

#include <filesystem>

using namespace mainform_test;

namespace {

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

const std::string AliceUid = "6b6176696f616c696365";
const std::string CarolUid = "6b6176696f6361726f6c";

class MainFormProfile : public MainFormFixture {
protected:
    TfrmKAV2Main& loggedIn() {
        TfrmKAV2Main& f = started();
        EXPECT_TRUE(runUntil([] { return callbackSeen("login_result"); }));
        return f;
    }
    // The picture files the engine left in the client folder.
    static std::vector<std::string> pictures() {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(Settings->AppFolder))
            if (entry.path().extension() == ".jpg")
                found.push_back(entry.path().filename().string());
        return found;
    }
};

TEST_F(MainFormProfile, AlicesProfileFillsTheViewerWithHerPictureAndThePictureFileGoes) {
    loggedIn();
    QPointer<TfrmProfileGet> viewer = KAVIOWinMan::ShowProfile(AliceUid);
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->FUid, AliceUid);
    ASSERT_TRUE(runUntil([&] { return viewer->windowTitle() == "User Profile - Alice"; }));
    EXPECT_EQ(viewer->txtLocation->text(), "Berlin");
    EXPECT_EQ(viewer->cboGender->text(), "Female");
    EXPECT_EQ(viewer->txtAge->text(), "34");
    EXPECT_FALSE(viewer->imgCapture->pixmap().isNull());
    EXPECT_EQ(viewer->lblProfile->text(), "No Picture Available");
    EXPECT_THAT(pictures(), ::testing::IsEmpty());
}

TEST_F(MainFormProfile, AProfileNamingOtherControlsChangesNothing) {
    dwyco_script::setProfile(
        dwyco_script::uidFromHex(AliceUid),
        {"g", "txtNickName=Alice|lblProfile=Owned|btnCall=Owned|Caption=Owned|", "", ""});
    loggedIn();
    QPointer<TfrmProfileGet> viewer = KAVIOWinMan::ShowProfile(AliceUid);
    ASSERT_TRUE(runUntil([&] { return viewer->windowTitle() == "User Profile - Alice"; }));
    EXPECT_EQ(viewer->btnCall->text(), "Call");
    EXPECT_EQ(viewer->lblProfile->text(), "No Picture Available");
}

TEST_F(MainFormProfile, ReuseProfileRetargetsTheOneViewerOtherwiseEachRequestGetsItsOwn) {
    TfrmKAV2Main& f = loggedIn();
    Settings->ReuseProfile = true;
    QPointer<TfrmProfileGet> first = KAVIOWinMan::ShowProfile(AliceUid);
    ASSERT_TRUE(runUntil([&] { return first->txtNickName->text() == "Alice"; }));
    TfrmProfileGet* second = KAVIOWinMan::ShowProfile(CarolUid);
    EXPECT_EQ(second, first.data());
    EXPECT_EQ(first->FUid, CarolUid);
    // Cleared at once, before Carol's profile comes.
    EXPECT_TRUE(first->txtNickName->text().isEmpty());
    EXPECT_EQ(first->windowTitle(), "User Profile");
    ASSERT_TRUE(runUntil([&] { return first->txtNickName->text() == "Carol"; }));
    EXPECT_EQ(first->txtLocation->text(), "Ottawa");

    Settings->ReuseProfile = false;
    TfrmProfileGet* third = KAVIOWinMan::ShowProfile(AliceUid);
    EXPECT_NE(third, first.data());
    EXPECT_EQ(KAVIOWinMan::ProfileViewers().size(), 2u);
    EXPECT_EQ(third->parentWidget(), &f);
    // Each viewer gets only its own user's profile.
    ASSERT_TRUE(runUntil([&] { return third->txtNickName->text() == "Alice"; }));
    EXPECT_EQ(first->txtNickName->text(), "Carol");
}

TEST_F(MainFormProfile, CallAndSendMessageReachTheUser) {
    TfrmKAV2Main& f = loggedIn();
    QPointer<TfrmProfileGet> viewer = KAVIOWinMan::ShowProfile(AliceUid);
    ASSERT_TRUE(runUntil([&] { return viewer->txtNickName->text() == "Alice"; }));

    viewer->btnSendMessage->click();
    ASSERT_EQ(f.FComposers.size(), 1u);
    EXPECT_EQ(f.FComposers[0]->RecipientUID, AliceUid);
    EXPECT_EQ(f.FComposers[0]->SpecialType, -1);

    viewer->btnCall->click();
    const auto calls = dwyco_script::calls("dwyco_connect_all");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].arg("hosts[0]"), "127.0.0.1");
}

TEST_F(MainFormProfile, DetailsAreReusedWithReuseAndItsButtonsOpenComposerAndProfile) {
    TfrmKAV2Main& f = loggedIn();
    QPointer<TfrmUserDetails> details =
        TfrmUserDetails::ShowDetails("Alice", "Berlin", "Chess", AliceUid, true);
    ASSERT_TRUE(details);
    EXPECT_EQ(details->windowTitle(), "User Details - Alice");
    EXPECT_EQ(details->txtID->text().toStdString(), AliceUid);
    EXPECT_FALSE(details->memoNotice->toPlainText().isEmpty());

    EXPECT_EQ(TfrmUserDetails::ShowDetails("Carol", "Ottawa", "Mod", CarolUid, true), details.data());
    EXPECT_EQ(details->windowTitle(), "User Details - Carol");
    EXPECT_EQ(details->txtLocation->text(), "Ottawa");
    QPointer<TfrmUserDetails> other = TfrmUserDetails::ShowDetails("Alice", "Berlin", "", AliceUid, false);
    EXPECT_NE(other.data(), details.data());

    details->btnQuickMessage->click();
    ASSERT_EQ(f.FComposers.size(), 1u);
    EXPECT_EQ(f.FComposers[0]->RecipientUID, CarolUid);
    details->btnProfile->click();
    ASSERT_EQ(KAVIOWinMan::ProfileViewers().size(), 1u);
    EXPECT_EQ(KAVIOWinMan::ProfileViewers()[0]->FUid, CarolUid);

    QTest::keyClick(details->txtNickName, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(details->txtID->text().toStdString(), CarolUid + " IP: 127.0.0.1");
    QTest::keyClick(details->txtComment, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(details.isNull());
    QTest::keyClick(other->memoNotice, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(other.isNull());
}

TEST_F(MainFormProfile, AnExternalPalGoesToThePalManager) {
    loggedIn();
    kavio::test::whenModal<TfrmKAVIOPalAddExternal>([](TfrmKAVIOPalAddExternal& d) {
        d.cboSystem->setCurrentIndex(3);
        d.txtScreenName->setText("bob_y");
        d.btnAdd->click();
    });
    KAVIOWinMan::AddExternalPal();
    const auto adds = dwyco_script::calls("dwyco_eim_pal_add");
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].arg("network"), "4");
    EXPECT_EQ(adds[0].arg("screen_name"), "bob_y");
    EXPECT_EQ(adds[0].arg("nick"), "bob_y");
}

} // namespace
