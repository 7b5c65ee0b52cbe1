// Profile viewers, user details and the external pal dialog through the real main window on
// the default world.
#include "MainFormFixture.h"

#include "CallingStatusForm.h"
#include "ComposeMessageForm.h"
#include "FakeIcmpSocket.h"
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
#include <QTimer>

#include <gmock/gmock.h>

#include <filesystem>

using namespace mainform_test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Registers the Qt environment with gtest, which owns it from then on; the variable only makes the
// call run at static initialisation.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Hex forms of uids in the default world; dwyco_script::uidFromHex turns such a string into the
// raw uid.
const std::string AliceUid = "6b6176696f616c696365";
const std::string CarolUid = "6b6176696f6361726f6c";

// Splits the memo at '\n'. QString::split keeps empty parts by default, so an empty memo gives one
// empty string, and blank lines stay as "" entries.
std::vector<std::string> lines(const QPlainTextEdit* memo) {
    std::vector<std::string> out;
    for (const QString& line : memo->toPlainText().split('\n'))
        out.push_back(line.toStdString());
    return out;
}

// Hides the base fixture's loggedIn: it only starts the form and waits for the login_result
// callback.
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

// The title changes only once the profile arrives, so the remaining checks wait for it. The note
// label keeps its text even while a picture is shown. The engine's picture file must be gone
// afterwards.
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

// Covers three cases: a profile with a picture, a profile with an empty picture, and a uid with no
// profile. Dave is added to the directory with a profile but no picture. Exactly one of picture
// and note must be visible in each case.
TEST_F(MainFormProfile, TheViewerShowsThePictureOrItsNoteNeverBoth) {
    const std::string noPicture = "6b6176696f6e6f706963";
    dwyco_script::DirectoryUser dave;
    dave.uid = dwyco_script::uidFromHex(noPicture);
    dave.name = "Dave";
    dave.location = "Oslo";
    dwyco_script::addDirectoryUser(dave);
    dwyco_script::setProfile(dwyco_script::uidFromHex(noPicture), {"g", "txtNickName=Dave|", "", ""});
    loggedIn();
    struct Case {
        std::string uid;
        std::string title;
        bool picture;
        std::string note;
    };
    for (const Case& c : {Case{AliceUid, "User Profile - Alice", true, ""},
                          Case{noPicture, "User Profile - Dave", false, "No Picture Available"},
                          Case{"6b6176696f626f623030", "", false, "No Profile Available!"}}) {
        QPointer<TfrmProfileGet> viewer = KAVIOWinMan::ShowProfile(c.uid);
        ASSERT_TRUE(viewer);
        // A uid without a profile never gets a titled window, so that case waits on the note text
        // instead.
        if (c.title.empty()) {
            ASSERT_TRUE(runUntil([&] { return viewer->lblProfile->text().toStdString() == c.note; }));
        } else {
            ASSERT_TRUE(runUntil([&] { return viewer->windowTitle().toStdString() == c.title; }));
        }
        // isVisibleTo checks visibility relative to the viewer, so it does not depend on the
        // window having been mapped.
        EXPECT_EQ(viewer->imgCapture->isVisibleTo(viewer), c.picture) << c.uid;
        EXPECT_EQ(viewer->lblProfile->isVisibleTo(viewer), !c.picture) << c.uid;
        if (!c.picture) {
            EXPECT_EQ(viewer->lblProfile->text().toStdString(), c.note);
        }
        viewer->close();
    }
}

// Keys naming the note label, the call button or the caption must leave those controls as they
// were.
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

// With ReuseProfile, a second request retargets the open viewer and clears it at once, and Carol's
// answer must not leak into it from Alice's. Without it, each request gets a new viewer parented
// to the main window, and each fills only from its own uid's answer.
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

// Send Message must open exactly one plain composer (SpecialType -1) for the viewed uid. Call must
// open its calling status and make one dwyco_connect_all to 127.0.0.1.
TEST_F(MainFormProfile, CallAndSendMessageReachTheUser) {
    TfrmKAV2Main& f = loggedIn();
    QPointer<TfrmProfileGet> viewer = KAVIOWinMan::ShowProfile(AliceUid);
    ASSERT_TRUE(runUntil([&] { return viewer->txtNickName->text() == "Alice"; }));

    viewer->btnSendMessage->click();
    ASSERT_EQ(f.FComposers.size(), 1u);
    EXPECT_EQ(f.FComposers[0]->RecipientUID, AliceUid);
    EXPECT_EQ(f.FComposers[0]->SpecialType, -1);

    viewer->btnCall->click();
    TfrmCallingStatus* status = KAVIOWinMan::FindCallingStatusByUid(AliceUid);
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isVisible());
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
    // The viewer comes to the front once its profile arrives.
    QPointer<QWidget> viewer = KAVIOWinMan::ProfileViewers()[0];
    ASSERT_TRUE(runUntil([&] { return viewer && viewer->isActiveWindow(); }));

    // The keys go to the active window: the details, not the directory (whose menu has the same keys).
    details->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(details));
    QTest::keyClick(details->txtNickName, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(details->txtID->text().toStdString(), CarolUid + " IP: 127.0.0.1");
    QTest::keyClick(details->txtComment, Qt::Key_Escape);
    // deleteLater only runs on DeferredDelete events, so they are flushed before checking the
    // QPointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(details.isNull());
    QTest::keyClick(other->memoNotice, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(other.isNull());
}

// Each timer tick sends one request until four are out, then the timer stops. Six ticks show no
// fifth send. After the five lines of sends, each reply adds three lines: 5 + 3 + 3 = 11.
TEST_F(MainFormProfile, TheEchoTestSendsFourRequestsOneASecondAndListsTheReplies) {
    loggedIn();
    ping::test::FakeSockets sockets;
    TfrmUserDetails* details = TfrmUserDetails::ShowDetails("Alice", "Berlin", "", AliceUid, true);
    // The fake socket factory must be set before the test starts so every request goes to
    // sockets.last.
    details->ICMPPort1->SocketFactory = sockets.Factory();
    QTimer* timer = details->findChild<QTimer*>("Timer1");
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->interval(), 1000);

    // Shift turns 0 into ")" on most keyboards; either way it is the same key.
    QTest::keyClick(details->txtNickName, Qt::Key_ParenRight, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_THAT(lines(details->memoNotice), ElementsAre("Pinging 127.0.0.1 ......."));
    EXPECT_TRUE(timer->isActive());
    const std::string sending = "Sending 10 bytes to 127.0.0.1...";
    for (int second = 1; second <= 6; ++second) {
        // Firing timeout by hand stands in for a second passing, so the test needs no real
        // waiting.
        QMetaObject::invokeMethod(timer, "timeout");
        EXPECT_EQ(sockets.last->sent.size(), static_cast<size_t>(std::min(second, 4))) << second;
        if (!timer->isActive())
            break;
    }
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(details->FPingCount, 4);
    EXPECT_THAT(lines(details->memoNotice),
                ElementsAre("Pinging 127.0.0.1 .......", sending, sending, sending, sending));

    // Echoes the first request back as type 0, an echo reply, which keeps its checksum valid.
    ping::IcmpMessage reply = *ping::IcmpMessage::Decode(sockets.last->sent[0].message);
    reply.Type = 0;
    sockets.last->Receive(reply.Encode());
    // Gives 104 bytes of data (4 + 100). The shown text replaces the \x01 byte with '.' and stops
    // after 64 characters: ".<b>" plus 60 'z'.
    reply.Data = std::string("\x01<b>", 4) + std::string(100, 'z');
    std::string damaged = reply.Encode();
    // Bytes 2 and 3 of an ICMP header hold the checksum, so flipping a bit there must show
    // "Chksm:Wrong".
    damaged[2] ^= 0x10;
    sockets.last->Receive(damaged);
    const std::vector<std::string> shown = lines(details->memoNotice);
    ASSERT_EQ(shown.size(), 11u);
    EXPECT_EQ(shown[5], "10 bytes received (123456789a)");
    EXPECT_EQ(shown[6], "Type: 0 Subtype: 0 Chksm:Ok");
    EXPECT_EQ(shown[7], "");
    EXPECT_EQ(shown[8], "104 bytes received (.<b>" + std::string(60, 'z') + ")");
    EXPECT_EQ(shown[9], "Type: 0 Subtype: 0 Chksm:Wrong");
}

// Covers a host name that is not numeric and a socket refused with NotPermitted. Each must give
// exactly the "Pinging" line and one failure line naming the cause. The ICMP port is left inactive
// even after five ticks.
TEST_F(MainFormProfile, AnAddressThatIsNotNumericOrARefusedSocketGivesOneFailureLine) {
    loggedIn();
    struct Case {
        const char* address;
        ping::IcmpError refuse;
        const char* reason;
    };
    for (const Case& c : {Case{"alice.example.org", ping::IcmpError::None, "numeric"},
                          Case{"127.0.0.1", ping::IcmpError::NotPermitted, "ping_group_range"}}) {
        dwyco_script::setOutText("dwyco_uid_to_ip", "ip_out", c.address);
        ping::test::FakeSockets sockets;
        sockets.refuse = c.refuse;
        TfrmUserDetails* details = TfrmUserDetails::ShowDetails("Alice", "Berlin", "", AliceUid, true);
        details->ICMPPort1->SocketFactory = sockets.Factory();
        details->StartEchoTest();
        for (int second = 0; second < 5; ++second)
            QMetaObject::invokeMethod(details->Timer1, "timeout");
        const std::vector<std::string> shown = lines(details->memoNotice);
        ASSERT_EQ(shown.size(), 2u) << c.address;
        EXPECT_EQ(shown[0], std::string("Pinging ") + c.address + " .......");
        EXPECT_THAT(shown[1], HasSubstr("Ping failed"));
        EXPECT_THAT(shown[1], HasSubstr(c.reason));
        EXPECT_FALSE(details->ICMPPort1->Active());
    }
}

TEST_F(MainFormProfile, AnExternalPalGoesToThePalManager) {
    loggedIn();
    // whenModal runs the lambda once the dialog is shown modally. The dialog picks combo index 3,
    // names "bob_y" and clicks Add.
    kavio::test::whenModal<TfrmKAVIOPalAddExternal>([](TfrmKAVIOPalAddExternal& d) {
        d.cboSystem->setCurrentIndex(3);
        d.txtScreenName->setText("bob_y");
        d.btnAdd->click();
    });
    // One eim_pal_add call is expected, with network "4" for combo index 3, and the nick
    // defaulting to the screen name.
    KAVIOWinMan::AddExternalPal();
    const auto adds = dwyco_script::calls("dwyco_eim_pal_add");
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].arg("network"), "4");
    EXPECT_EQ(adds[0].arg("screen_name"), "bob_y");
    EXPECT_EQ(adds[0].arg("nick"), "bob_y");
}

} // namespace
