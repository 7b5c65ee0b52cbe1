// Quick-message composers opened through the window manager and fed by the main window.
#include "MainFormFixture.h"

#include "ComposeMessageForm.h"
#include "DirectoryForm.h"
#include "Editor.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "kavioMessageBody.h"
#include "kavioPalMan.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

using namespace mainform_test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Registers the Qt environment with Google Test, which takes ownership of it; the pointer is kept
// only so the call runs during static initialization, before any test.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Hex uid strings are passed to the composers as recipients and compared verbatim with the uids
// recorded in the engine's send arguments.
const std::string EchoUid = "6b6176696f6563686f31";
const std::string AliceUid = "6b6176696f616c696365";
const std::string BobUid = "6b6176696f626f623030";

using MainFormComposer = MainFormFixture;

// Covers a composer's whole path: it opens, gets a picture, sends on F9, closes on success, and an
// answer arrives through the connection manager.
TEST_F(MainFormComposer, AQuickMessageToEchoTakesAPictureIsSentWithF9AndGetsAnAnswer) {
    TfrmKAV2Main& f = loggedIn();
    // Quick messages are accepted without an offer by default: the answer arrives as a new one.
    int arrived = 0;
    // Counting through the connection manager's callback, and not through any window, shows that
    // the answer arrives on the new-quick-message path.
    f.ConMan->OnNewQuickMessage = [&](TKAV2ConMan*) { ++arrived; };

    QPointer<TfrmComposeMessage> composer =
        KAVIOWinMan::ComposeMessage("Echo", "Loopback", EchoUid, -1, "", "");
    ASSERT_TRUE(composer);
    // The main window keeps each open composer in FComposers; one entry here and none after the
    // send show that opening adds to the list and closing removes from it.
    EXPECT_EQ(f.FComposers.size(), 1u);
    EXPECT_TRUE(composer->isVisible());
    EXPECT_EQ(composer->findChild<QLabel*>("lblTo")->text(), "To:  Echo");
    // The test pattern arrives as the picture.
    EXPECT_TRUE(runUntil([&] { return !composer->imgVideo->pixmap().isNull(); }));
    // Opening starts exactly one recording, and it asks for a picture.
    ASSERT_EQ(countOf("dwyco_zap_record"), 1u);
    EXPECT_EQ(dwyco_script::calls("dwyco_zap_record")[0].arg("picture"), "1");

    composer->richMessage->setPlainText("Hello Echo");
    // A person types into the active window; a bare X server activates nothing by itself.
    QApplication::setActiveWindow(composer);
    QTest::keyClick(composer, Qt::Key_F9);
    // F9 sends at once: the send is in the call log right after the key click, without running the
    // event loop.
    const auto sends = dwyco_script::calls("dwyco_zap_send2");
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].arg("recipients[0]"), EchoUid);
    TkavioMessageBody body;
    // SetRaw splits the sent text into its plain and extended parts, so the typed text and the
    // HTML body can be checked separately.
    body.SetRaw(sends[0].arg("text"));
    EXPECT_EQ(body.Plain, "Hello Echo");
    EXPECT_THAT(body.Extended, HasSubstr("<BODY"));
    EXPECT_THAT(body.Extended, HasSubstr("</BODY>"));

    // "Message Sent!" closes the window, and Echo answers.
    EXPECT_TRUE(runUntil([&] { return composer.isNull(); }));
    EXPECT_TRUE(f.FComposers.empty());
    EXPECT_TRUE(runUntil([&] { return arrived == 1; }));
}

// Two composers to the same uid must get distinct composition ids, and closing one must leave
// exactly the other in the main window's list.
TEST_F(MainFormComposer, TwoComposersOneClosedLeaveTheOtherInTheList) {
    TfrmKAV2Main& f = loggedIn();
    QPointer<TfrmComposeMessage> first = KAVIOWinMan::ComposeMessage("Echo", "", EchoUid, -1, "", "");
    QPointer<TfrmComposeMessage> second = KAVIOWinMan::ComposeMessage("Echo", "", EchoUid, -1, "", "");
    ASSERT_TRUE(first && second);
    // Running the loop briefly lets both composers finish setting up before their ids are
    // compared.
    runFor(50);
    EXPECT_NE(first->CompID, second->CompID);
    // FindComposer looks a window up by its composition id and must return the second one.
    EXPECT_EQ(KAVIOWinMan::FindComposer(second->CompID), second.data());

    first->close();
    // Delivering the pending deferred deletes destroys the closed window now, so the QPointer and
    // the list can be checked without a timed wait.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    ASSERT_EQ(f.FComposers.size(), 1u);
    EXPECT_EQ(f.FComposers[0].data(), second.data());

    // ApplyChatFonts pushes the local font size to the open composers; the remaining one showing
    // 17 points proves that it is still reached through the list.
    Settings->LocalFont.Size = 17;
    KAVIOWinMan::ApplyChatFonts();
    EXPECT_EQ(second->richMessage->font().pointSize(), 17);
    second->close();
}

// VideoFrameHandler chooses a composer by UIId, while PreviewFrameHandler feeds only a composer
// whose self-timer is counting down.
TEST_F(MainFormComposer, FramesGoToTheComposerOfTheirIdAndPreviewFramesOnlyDuringACountdown) {
    TfrmKAV2Main& f = loggedIn();
    QPointer<TfrmComposeMessage> a = KAVIOWinMan::ComposeMessage("Echo", "", EchoUid, -1, "", "");
    QPointer<TfrmComposeMessage> b = KAVIOWinMan::ComposeMessage("Echo", "", EchoUid, -1, "", "");
    runFor(50);
    // Both pictures are cleared first, so any picture seen afterwards comes from the handler calls
    // below.
    a->imgVideo->clear();
    b->imgVideo->clear();
    const unsigned char pixel[] = {1, 2, 3};
    // One 1×1 pixel of three bytes (depth 3) is enough to give the matching composer a pixmap.
    f.VideoFrameHandler(b->UIId, const_cast<unsigned char*>(pixel), 1, 1, 3);
    EXPECT_TRUE(a->imgVideo->pixmap().isNull());
    EXPECT_FALSE(b->imgVideo->pixmap().isNull());

    b->imgVideo->clear();
    // With no countdown running, a preview frame reaches neither composer.
    f.PreviewFrameHandler(0, const_cast<unsigned char*>(pixel), 1, 1, 3);
    EXPECT_TRUE(a->imgVideo->pixmap().isNull());
    EXPECT_TRUE(b->imgVideo->pixmap().isNull());
    // Starting a's self-timer makes a the only window that takes the next preview frame.
    a->btnSelfTimerClick();
    f.PreviewFrameHandler(0, const_cast<unsigned char*>(pixel), 1, 1, 3);
    EXPECT_FALSE(a->imgVideo->pixmap().isNull());
    EXPECT_TRUE(b->imgVideo->pixmap().isNull());
    a->close();
    b->close();
}

// Each Alt key must switch the attachment type even after a recorded audio clip has enabled Play.
TEST_F(MainFormComposer, EveryAttachmentKeyWorksAlsoWhilePlayIsOffered) {
    loggedIn();
    QPointer<TfrmComposeMessage> composer = KAVIOWinMan::ComposeMessage("Echo", "", EchoUid, -1, "", "");
    ASSERT_TRUE(composer);
    ASSERT_TRUE(runUntil([&] { return !composer->imgVideo->pixmap().isNull(); }));
    QApplication::setActiveWindow(composer);
    // The keys go where the user types: the message editor.
    QWidget* typing = composer->richMessage;
    // An audio clip recorded and stopped: Play is offered.
    QTest::keyClick(typing, Qt::Key_A, Qt::AltModifier);
    // The combo index expected after Alt+A is 2; recording and then stopping is what enables Play.
    ASSERT_EQ(composer->cboAttachType->currentIndex(), 2);
    composer->btnRecord->click();
    composer->btnStop->click();
    ASSERT_TRUE(runUntil([&] { return composer->btnPlay->isEnabled(); }));
    // Each pair is a key and the attachment combo index that key must select.
    const std::pair<Qt::Key, int> keys[] = {{Qt::Key_P, 1}, {Qt::Key_V, 4}, {Qt::Key_B, 3}, {Qt::Key_N, 0}};
    for (const auto& [key, type] : keys) {
        // The expected index labels any failure inside the loop.
        SCOPED_TRACE(type);
        QTest::keyClick(typing, key, Qt::AltModifier);
        EXPECT_EQ(composer->cboAttachType->currentIndex(), type);
    }
    // The last recording started during the switches still asks for a picture.
    EXPECT_EQ(dwyco_script::calls("dwyco_zap_record").back().arg("picture"), "1");
    composer->close();
}

// The chooser's entries as "caption=uid".
std::vector<std::string> chooser(const TfrmComposeMessage& composer) {
    // Builds the entries as "caption=uid" lines so that the combo box and UidList can be checked
    // together in one match.
    std::vector<std::string> out;
    for (int i = 0; i < composer.cboTo->count(); ++i)
        out.push_back(composer.cboTo->itemText(i).toStdString() + "=" +
                      (i < static_cast<int>(composer.UidList.size()) ? composer.UidList[size_t(i)] : "?"));
    return out;
}

// A forward composer lists the directory's pals, refuses a placeholder or an outside pal, and
// sends only to a pal of the client's own network.
TEST_F(MainFormComposer, AForwardOffersTheDirectorysPalsAndGoesToTheChosenKavioPal) {
    TfrmKAV2Main& f = loggedIn();
    f.ShowDirectory(true);
    ASSERT_TRUE(f.FDirectory);
    // Pals are added in the order Bob, Echo, Alice; the chooser order checked below does not
    // follow this order.
    for (const std::string& uid : {BobUid, EchoUid, AliceUid})
        PalMan->AddPal(uid);
    // Scripts an incoming message so that there is a real message id to pass as the forwarded
    // message.
    const std::string message = dwyco_script::receiveMessage(
        {dwyco_script::uidFromHex(AliceUid), "", "look at this", ""}, dwyco_script::Trigger::now());
    runFor(50);

    QPointer<TfrmComposeMessage> composer =
        KAVIOWinMan::ComposeMessage("Alice", "", AliceUid, -1, "look at this", message);
    ASSERT_TRUE(composer);
    runFor(50);
    // Unlike a plain quick message, the forward composer is checked for a composition id of zero
    // or more.
    ASSERT_GE(composer->CompID, 0);
    // Online pals first, then the offline ones, each list in the directory's order.
    EXPECT_THAT(chooser(*composer),
                ElementsAre("[Select a Pal]=0", "Alice=" + AliceUid, "Echo=" + EchoUid, "Bob=" + BobUid));
    // Index 0 is the "[Select a Pal]" placeholder, whose uid is "0", so a send from here must be
    // refused.
    EXPECT_EQ(composer->cboTo->currentIndex(), 0);
    auto* send = composer->findChild<QPushButton*>("btnSend");

    // The queued OK answers the refusal that the click on Send is expected to raise while the
    // placeholder is chosen.
    dialogs_.answerMessageBox(vcl::mrOk, false, "Please select a User to send the message to.");
    send->click();
    // A pal of an outside network.
    composer->cboTo->setCurrentIndex(3);
    // The next dwyco_pal_type call returns 2, which the expected box shows is taken as a pal of an
    // outside system.
    dwyco_script::queueResult("dwyco_pal_type", 2);
    dialogs_.answerMessageBox(
        vcl::mrOk, false,
        "Messages can only be forwarded to KAVIO pals and not to external message systems.");
    send->click();
    // Neither refusal reached the engine.
    EXPECT_EQ(countOf("dwyco_zap_send2"), 0u);

    // Index 2 is the Echo entry.
    composer->cboTo->setCurrentIndex(2);
    send->click();
    const auto sends = dwyco_script::calls("dwyco_zap_send2");
    ASSERT_EQ(sends.size(), 1u);
    // The send carries this composer's composition id and the chosen uid.
    EXPECT_EQ(sends[0].arg("comp_id"), std::to_string(composer->CompID));
    EXPECT_EQ(sends[0].arg("recipients[0]"), EchoUid);
    EXPECT_TRUE(runUntil([&] { return composer.isNull(); }));
}

} // namespace
