// The incoming-call and quick-message prompts through the real main window on the stand-in
// engine's default world: the engine's offers open them, each answer reaches the engine once,
// panic mode refuses, and the profiles they ask for fill them.
#include "MainFormFixture.h"

#include "AcceptCallForm.h"
#include "AcceptZapForm.h"
#include "ComposeMessageForm.h"
#include "Editor.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "ProfileGetForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <ostream>

using namespace mainform_test;
using ::testing::ElementsAre;

namespace {

// gtest takes ownership of the environment and sets it up before any test runs. The pointer is
// kept only so that the registration runs during static initialisation.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

const std::string EchoUid = "6b6176696f6563686f31";
// The uid that the main window treats as the administrator: its quick-message offers are answered
// without a prompt, as the panic-mode test below shows.
const std::string AdminUid = "a0b1c2d3e4f5a6b7c8d9";
// A user of no world: the engine has no profile for it.
const std::string StrangerUid = "0102030405060708090a";

class MainFormPrompts : public MainFormFixture {
protected:
    // A call from the user (hex uid) on channel 7; the prompt it opened.
    QPointer<TfrmAcceptCall> incomingCall(const std::string& uid, const std::string& name = "Echo") {
        // The main window creates the prompt itself, so the test can reach it only through the
        // window manager's registry, looked up by class name.
        dwyco_script::incomingCall(7, name, "Loopback", dwyco_script::uidFromHex(uid));
        // If the prompt never registers, runUntil gives up and the cast below yields null. Callers
        // catch that with ASSERT_TRUE.
        runUntil([] { return KAVIOWinMan::FindForm("TfrmAcceptCall") != nullptr; });
        // The prompt is returned as a QPointer, so it reads null once the prompt has answered and
        // deleted itself.
        return qobject_cast<TfrmAcceptCall*>(KAVIOWinMan::FindForm("TfrmAcceptCall"));
    }

    // A quick-message offer 5 of 0 bytes from the user; the prompt it opened, if any.
    QPointer<TfrmAcceptZap> offer(const std::string& uid) {
        // For the administrator, or in panic mode, the main window answers with no prompt. The
        // wait below therefore also ends on the first logged engine answer, and the result is then
        // null.
        dwyco_script::quickMessageOffer(5, "Ann", 0, dwyco_script::uidFromHex(uid));
        runUntil(
            [] { return KAVIOWinMan::FindForm("TfrmAcceptZap") != nullptr || !engineAnswers().empty(); });
        return qobject_cast<TfrmAcceptZap*>(KAVIOWinMan::FindForm("TfrmAcceptZap"));
    }

    // After the prompt's loop time runs out, the DeferredDelete events are flushed. Prompts closed
    // with deleteLater are then really gone, and their QPointers read null before the checks.
    static void settle() {
        runFor(20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// ---- the call prompt ----

struct CallCase {
    // The case's label, printed by PrintTo. act is the way the user or the engine ends the prompt;
    // answer is the one line the engine log must hold afterwards.
    const char* how;
    std::function<void(TfrmAcceptCall&)> act;
    std::string answer;
};
// gtest calls this to name a failing case by its label rather than dumping the struct's bytes.
void PrintTo(const CallCase& c, std::ostream* os) {
    *os << c.how;
}

class CallAnswers : public MainFormPrompts, public ::testing::WithParamInterface<CallCase> {};

// The prompt opened for channel 7 must carry the caller's uid and name. Each way of ending it must
// produce exactly one engine answer, whatever is done to the prompt afterwards.
TEST_P(CallAnswers, EachWayAnswersTheEngineExactlyOnceAndClosesThePrompt) {
    loggedIn();
    QPointer<TfrmAcceptCall> prompt = incomingCall(EchoUid);
    ASSERT_TRUE(prompt);
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_EQ(prompt->windowTitle(), "Accept Call?");
    EXPECT_EQ(prompt->CallID, 7);
    EXPECT_EQ(prompt->CallerUID, EchoUid);
    EXPECT_EQ(prompt->editName->text(), "Echo");
    EXPECT_TRUE(KAVIOWinMan::AcceptCallShown());

    GetParam().act(*prompt);
    // This waits for the first answer before the extra actions below, so a second answer from them
    // would show up as a second element.
    runUntil([] { return !engineAnswers().empty(); });
    // Whatever comes after the answer sends nothing more.
    if (prompt) {
        prompt->btnYesClick();
        prompt->btnNoClick();
        prompt->close();
    }
    // This is what the main window calls when the engine drops the pending call; after an answer
    // it must not add another reject.
    KAVIOWinMan::CancelAcceptCall(7);
    settle();
    // ElementsAre with a single element fails on zero answers or on two.
    EXPECT_THAT(engineAnswers(), ElementsAre(GetParam().answer));
    EXPECT_TRUE(prompt.isNull());
    EXPECT_FALSE(KAVIOWinMan::AcceptCallShown());
}

// Only Yes accepts, and only Ignore rejects with block=1. Esc, the timeout, the caller hanging up
// and a plain close all reject as No does.
INSTANTIATE_TEST_SUITE_P(
    Ways, CallAnswers,
    ::testing::Values(
        CallCase{"Yes", [](TfrmAcceptCall& p) { p.findChild<QPushButton*>("btnYes")->click(); }, "accept(7)"},
        CallCase{"No", [](TfrmAcceptCall& p) { p.findChild<QPushButton*>("btnNo")->click(); },
                 "reject(7, block=0)"},
        CallCase{"Ignore", [](TfrmAcceptCall& p) { p.findChild<QPushButton*>("btnIgnore")->click(); },
                 "reject(7, block=1)"},
        CallCase{"Esc", [](TfrmAcceptCall& p) { QTest::keyClick(&p, Qt::Key_Escape); }, "reject(7, block=0)"},
        CallCase{"TimeOut",
                 [](TfrmAcceptCall& p) {
                     // Emits the timer's timeout signal directly, so the case does not wait out
                     // the real interval.
                     QMetaObject::invokeMethod(p.findChild<QTimer*>("timTimeOut"), "timeout");
                 },
                 "reject(7, block=0)"},
        CallCase{"CallerHangsUp", [](TfrmAcceptCall&) { dwyco_script::incomingCallGone(7); },
                 "reject(7, block=0)"},
        CallCase{"ClosedWithoutAnswer", [](TfrmAcceptCall& p) { p.close(); }, "reject(7, block=0)"}));

// In panic mode the main window rejects the call itself, without block, and no prompt is ever
// registered.
TEST_F(MainFormPrompts, InPanicModeACallIsRejectedWithoutAPrompt) {
    TfrmKAV2Main& f = loggedIn();
    f.PanicMode = TfrmKAV2Main::PanicMinimize;
    dwyco_script::incomingCall(7, "Echo", "Loopback", dwyco_script::uidFromHex(EchoUid));
    EXPECT_TRUE(runUntil([] { return !engineAnswers().empty(); }));
    EXPECT_THAT(engineAnswers(), ElementsAre("reject(7, block=0)"));
    EXPECT_EQ(KAVIOWinMan::FindForm("TfrmAcceptCall"), nullptr);
}

// Opening the prompt requests the caller's profile exactly once. The label then reads "No Picture
// Available" while the image still holds a pixmap, the details button is enabled, and no
// profile-<uid>.jpg remains in the client folder.
TEST_F(MainFormPrompts, TheCallersProfileFillsThePromptAndItsPictureFileGoes) {
    loggedIn();
    QPointer<TfrmAcceptCall> prompt = incomingCall(EchoUid);
    ASSERT_TRUE(prompt);
    const auto requests = dwyco_script::calls("dwyco_get_profile");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].arg("uid"), EchoUid);
    // The profile comes back through a later engine callback, so the label is polled rather than
    // read at once.
    ASSERT_TRUE(runUntil([&] { return prompt->lblProfile->text() == "No Picture Available"; }));
    EXPECT_FALSE(prompt->imgCapture->pixmap().isNull());
    EXPECT_TRUE(prompt->btnFullDetails->isEnabled());
    EXPECT_FALSE(std::filesystem::exists(Settings->AppFolder + "profile-" + EchoUid + ".jpg"));

    // The full profile opens in a viewer, which asks for it again.
    dwyco_script::clearLog();
    prompt->btnFullDetails->click();
    // The Field matcher checks that exactly one viewer is open and that its FUid is Echo's.
    EXPECT_THAT(KAVIOWinMan::ProfileViewers(), ElementsAre(::testing::Field(&TfrmProfileGet::FUid, EchoUid)));
    const auto again = dwyco_script::calls("dwyco_get_profile");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].arg("uid"), EchoUid);
    prompt->btnNoClick();
}

// A uid the engine has no profile for gives "No Profile Available!" and a disabled details button.
// With AdultRating off, a profile whose first field is "a" shows "Adult Profile" with an empty
// image and leaves no picture file.
TEST_F(MainFormPrompts, NoProfileDisablesTheFullProfileAndAnAdultOneIsBlocked) {
    loggedIn();
    QPointer<TfrmAcceptCall> stranger = incomingCall(StrangerUid, "Stranger");
    ASSERT_TRUE(stranger);
    ASSERT_TRUE(runUntil([&] { return stranger->lblProfile->text() == "No Profile Available!"; }));
    EXPECT_FALSE(stranger->btnFullDetails->isEnabled());
    stranger->btnNoClick();
    // The stranger's prompt is destroyed here, so the lookup by class name below cannot return it
    // in place of the new one.
    settle();

    // The setting is changed before the second call, so it is in force when that call's profile
    // comes back.
    Settings->AdultRating = false;
    dwyco_script::setProfile(dwyco_script::uidFromHex(EchoUid),
                             {"a", "txtNickName=Echo", "", "picture bytes"});
    QPointer<TfrmAcceptCall> adult = incomingCall(EchoUid);
    ASSERT_TRUE(adult);
    ASSERT_TRUE(runUntil([&] { return adult->lblProfile->text() == "Adult Profile"; }));
    EXPECT_TRUE(adult->imgCapture->pixmap().isNull());
    EXPECT_FALSE(std::filesystem::exists(Settings->AppFolder + "profile-" + EchoUid + ".jpg"));
    adult->btnNoClick();
}

// ProfileHandler is fed picture paths that lead out of the client folder: a temporary file
// elsewhere, a symlink inside the folder pointing at it, and a path through "../". None of them
// may be loaded or removed.
TEST_F(MainFormPrompts, APictureFileOutsideTheClientFolderOrThroughALinkIsNeitherShownNorDeleted) {
    TfrmKAV2Main& f = loggedIn();
    QPointer<TfrmAcceptCall> prompt = incomingCall(EchoUid);
    ASSERT_TRUE(prompt);
    ASSERT_TRUE(runUntil([&] { return prompt->lblProfile->text() == "No Picture Available"; }));
    // The image is cleared so that any pixmap seen later can only come from the handler calls
    // below.
    prompt->imgCapture->clear();

    // A real, decodable 8x8 image, so a refusal cannot come from the file being unreadable.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    kavio::test::TempDir elsewhere;
    const std::string outside = elsewhere.file("picture.png");
    ASSERT_TRUE(image.save(QString::fromStdString(outside)));
    const std::string link = Settings->AppFolder + "linked.png";
    std::filesystem::create_symlink(outside, link);

    for (const std::string& file : {outside, link, Settings->AppFolder + "../" + "picture.png"}) {
        f.ProfileHandler(true, "", file, "g", "", "", EchoUid);
        EXPECT_TRUE(prompt->imgCapture->pixmap().isNull()) << file;
        EXPECT_EQ(prompt->lblProfile->text(), "No Picture Available");
    }
    // Both the outside file and the link must survive the three refused calls.
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_TRUE(std::filesystem::is_symlink(link));

    // A regular file of the client folder is shown and deleted.
    const std::string inside = Settings->AppFolder + "picture.png";
    ASSERT_TRUE(image.save(QString::fromStdString(inside)));
    // A regular file directly inside AppFolder passes the check: it is loaded into the image and
    // then deleted.
    f.ProfileHandler(true, "", inside, "g", "", "", EchoUid);
    EXPECT_FALSE(prompt->imgCapture->pixmap().isNull());
    EXPECT_FALSE(std::filesystem::exists(inside));
    prompt->btnNoClick();
}

// ---- the quick-message prompt ----

struct ZapCase {
    // The case's label for PrintTo; act ends the prompt in one way.
    const char* how;
    std::function<void(TfrmAcceptZap&)> act;
    std::string answer;      // from another user
    std::string adminAnswer; // from the administrator, were a prompt open for it
};
void PrintTo(const ZapCase& c, std::ostream* os) {
    *os << c.how;
}

class ZapAnswers : public MainFormPrompts, public ::testing::WithParamInterface<ZapCase> {};

// A prompt for offer 5 from Echo must show a size of 0 bytes and give exactly one answer for each
// way of ending it. A prompt forced open for the administrator turns every declining way into an
// "always accept".
TEST_P(ZapAnswers, EachWayAnswersOnceAndTheAdministratorIsNeverDeclined) {
    loggedIn();
    QPointer<TfrmAcceptZap> prompt = offer(EchoUid);
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->MessageID, 5);
    EXPECT_EQ(prompt->SenderUID, EchoUid);
    EXPECT_EQ(prompt->lblSize->text(), "Size: 0 bytes");
    GetParam().act(*prompt);
    // The extra accept and close run only if the prompt is still alive, and they must not add a
    // second answer.
    if (prompt) {
        prompt->btnAcceptClick();
        prompt->close();
    }
    settle();
    EXPECT_THAT(engineAnswers(), ElementsAre(GetParam().answer));
    EXPECT_TRUE(prompt.isNull());

    // The administrator's offers are accepted before any prompt; one shown all the same
    // answers "always accept" to every declining way.
    dwyco_script::clearLog();
    // The prompt is opened directly through the window manager under id 6. This bypasses the
    // automatic accept, and its answer is told apart from the first prompt's id 5.
    auto* admin = KAVIOWinMan::ShowAcceptZap(6, "Admin", 10, AdminUid);
    GetParam().act(*admin);
    settle();
    EXPECT_THAT(engineAnswers(), ElementsAre(GetParam().adminAnswer));
}

// Accept and AlwaysAccept pass through unchanged for both senders. Every declining way gives
// zap_reject for Echo, with ignore=1 only for Ignore, and zap_accept with always=1 for the
// administrator.
INSTANTIATE_TEST_SUITE_P(
    Ways, ZapAnswers,
    ::testing::Values(
        ZapCase{"Accept", [](TfrmAcceptZap& p) { p.findChild<QPushButton*>("btnAccept")->click(); },
                "zap_accept(5, always=0)", "zap_accept(6, always=0)"},
        ZapCase{"AlwaysAccept",
                [](TfrmAcceptZap& p) { p.findChild<QPushButton*>("btnAlwaysAccept")->click(); },
                "zap_accept(5, always=1)", "zap_accept(6, always=1)"},
        ZapCase{"Decline", [](TfrmAcceptZap& p) { p.findChild<QPushButton*>("btnDecline")->click(); },
                "zap_reject(5, ignore=0)", "zap_accept(6, always=1)"},
        ZapCase{"Ignore", [](TfrmAcceptZap& p) { p.findChild<QPushButton*>("btnIgnore")->click(); },
                "zap_reject(5, ignore=1)", "zap_accept(6, always=1)"},
        ZapCase{"Esc", [](TfrmAcceptZap& p) { QTest::keyClick(&p, Qt::Key_Escape); },
                "zap_reject(5, ignore=0)", "zap_accept(6, always=1)"},
        ZapCase{"ClosedWithoutAnswer", [](TfrmAcceptZap& p) { p.close(); }, "zap_reject(5, ignore=0)",
                "zap_accept(6, always=1)"}));

// The administrator's offer is accepted with always=1 and no prompt. Once panic mode is on, Echo's
// offer is rejected with ignore=0, still without a prompt, while the administrator's is still
// accepted.
TEST_F(MainFormPrompts, TheAdministratorIsAcceptedAtOnceAndOthersDeclinedInPanicMode) {
    TfrmKAV2Main& f = loggedIn();
    EXPECT_EQ(offer(AdminUid), nullptr);
    EXPECT_THAT(engineAnswers(), ElementsAre("zap_accept(5, always=1)"));

    f.PanicMode = TfrmKAV2Main::PanicMinimize;
    // The log is cleared between offers, so each ElementsAre sees only that offer's answer.
    dwyco_script::clearLog();
    EXPECT_EQ(offer(EchoUid), nullptr);
    EXPECT_THAT(engineAnswers(), ElementsAre("zap_reject(5, ignore=0)"));
    dwyco_script::clearLog();
    EXPECT_EQ(offer(AdminUid), nullptr);
    EXPECT_THAT(engineAnswers(), ElementsAre("zap_accept(5, always=1)"));
}

// With AutoAcceptQM off, Echo's reply to a message sent from a composer comes as an offer. Nothing
// arrives until Accept is pressed; then OnNewQuickMessage fires once and the engine gets one
// dwyco_zap_accept.
TEST_F(MainFormPrompts, EchosReplyToAComposerIsOfferedAndAcceptFilesIt) {
    Settings->AutoAcceptQM = false;
    TfrmKAV2Main& f = loggedIn();
    int arrived = 0;
    // This replaces the connection manager's hook, so the counter sees every new quick message
    // after login.
    f.ConMan->OnNewQuickMessage = [&](TKAV2ConMan*) { ++arrived; };
    QPointer<TfrmComposeMessage> composer =
        KAVIOWinMan::ComposeMessage("Echo", "Loopback", EchoUid, -1, "", "");
    ASSERT_TRUE(composer);
    // The composer is ready once its picture arrives.
    ASSERT_TRUE(runUntil([&] { return !composer->imgVideo->pixmap().isNull(); }));
    composer->richMessage->setPlainText("Hello Echo");
    composer->btnSendClick();

    ASSERT_TRUE(runUntil([] { return KAVIOWinMan::FindForm("TfrmAcceptZap") != nullptr; }));
    QPointer<TfrmAcceptZap> prompt = qobject_cast<TfrmAcceptZap*>(KAVIOWinMan::FindForm("TfrmAcceptZap"));
    EXPECT_EQ(prompt->windowTitle(), "Accept Audio/Video Message?");
    EXPECT_EQ(prompt->lblPrompt->text(), "Echo wants to send you a direct Audio/Video Message.");
    // Before the prompt is answered, no quick message may have been reported.
    EXPECT_EQ(arrived, 0);
    prompt->btnAccept->click();
    EXPECT_TRUE(runUntil([&] { return arrived == 1; }));
    EXPECT_EQ(countOf("dwyco_zap_accept"), 1u);
}

} // namespace
