// The main window's engine loop, the engine's events it handles, minimise and restore, and
// closing.
#include "MainFormFixture.h"

#include "AddedYouForm.h"
#include "AdminMsgForm.h"
#include "DialogService.h"
#include "DirectoryForm.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "KWFormUtils.h"
#include "KWIni.h"
#include "PreviewForm.h"
#include "RefusedFiles.h"
#include "ServerPasswordForm.h"
#include "VclTag.h"
#include "WhenModal.h"
#include "kavioInbox.h"
#include "kavioPalMan.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <filesystem>
#include <set>
#include <utility>

#include <gmock/gmock.h>

using ::testing::HasSubstr;
using ::testing::IsEmpty;

using namespace mainform_test;
using kavio::test::readFile;

namespace {

// The "added you" questions on screen.
std::vector<TfrmAddedYou*> questions() {
    std::vector<TfrmAddedYou*> open;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* q = qobject_cast<TfrmAddedYou*>(w); q && q->isVisible())
            open.push_back(q);
    return open;
}

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Answers the server password dialog with the text and OK.
void answerServerPassword(const QString& text) {
    kavio::test::whenModal<TfrmServerPassword>([text](TfrmServerPassword& dialog) {
        dialog.txtPW->setText(text);
        dialog.btnOK->click();
    });
}

class MainFormLoop : public MainFormFixture {
protected:
    // A started client with only its main window, logged in, the engine idle.
    TfrmKAV2Main& quiet() {
        Settings->NoVideo = true;
        Settings->ShowDirectory = false;
        TfrmKAV2Main& f = started();
        EXPECT_TRUE(
            runUntil([] { return callbackSeen("login_result") && dwyco_script::pendingCallbacks() == 0; }));
        return f;
    }

    static std::vector<std::string> shownAdminTexts() {
        std::vector<std::string> texts;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<TfrmAdminMsg*>(w); m && m->isVisible())
                texts.push_back(m->memMessage->toPlainText().toStdString());
        return texts;
    }
};

TEST_F(MainFormLoop, TheIdleHookServicesTheEngineWhilePendingAndThenLetsTheLoopSleep) {
    quiet();
    // A chain of work, each step due at the next service step: nothing but the idle hook
    // keeps the loop turning through it.
    int left = 40;
    std::function<void()> step = [&] {
        if (--left > 0)
            dwyco_script::queue(dwyco_script::Trigger::nextService(), step);
    };
    dwyco_script::queue(dwyco_script::Trigger::nextService(), step);
    EXPECT_TRUE(runUntil([&] { return left == 0; }, 2000));

    // Asleep, the loop wakes only for its timers; a loop that keeps turning services the engine
    // thousands of times over the same span. The bound grows with the time that really passed,
    // so a loaded machine that stretches the span cannot fail it.
    runFor(50);
    const size_t before = countOf("dwyco_service_channels");
    QElapsedTimer span;
    span.start();
    runFor(300);
    const size_t calls = countOf("dwyco_service_channels") - before;
    EXPECT_LE(calls, 5u + static_cast<size_t>(span.elapsed()) / 20)
        << "an idle engine leaves the loop asleep (" << span.elapsed() << " ms)";
}

TEST_F(MainFormLoop, WithTheSelfViewRunningTheLoopSleepsBetweenFrames) {
    Settings->ShowDirectory = false;
    started();
    auto frames = [] { return dwyco_script::calls("video_display").size(); };
    ASSERT_TRUE(runUntil([&] { return frames() >= 2; })) << "the self view shows frames";

    // The engine wakes the loop when a frame is due; in between it sleeps. A loop kept awake
    // by a waiting stream services the engine every few milliseconds instead. The bound grows
    // with the time that really passed and the frames shown.
    const size_t framesBefore = frames();
    const size_t before = countOf("dwyco_service_channels");
    QElapsedTimer span;
    span.start();
    runFor(600);
    const size_t shown = frames() - framesBefore;
    const size_t calls = countOf("dwyco_service_channels") - before;
    EXPECT_GE(shown, 1u) << "frames go on while the loop sleeps";
    EXPECT_LE(calls, 5u + 3 * shown + static_cast<size_t>(span.elapsed()) / 20)
        << shown << " frames in " << span.elapsed() << " ms";
}

TEST_F(MainFormLoop, MessagesOfTheQueueReachTheEngine) {
    TfrmKAV2Main& f = quiet();
    bool fired = false;
    dwyco_script::queue(dwyco_script::Trigger::onMessage(0x4321), [&] { fired = true; });
    appLoop_.queue().postMessage(f.Handle(), 0x4321, 5, 6);
    ASSERT_TRUE(runUntil([&] { return fired; }));
    const auto handled = dwyco_script::calls("dwyco_handle_msg");
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].arg("msg_size"), "28");
    EXPECT_EQ(handled[0].arg("message"), std::to_string(0x4321));
    EXPECT_EQ(handled[0].arg("wparam"), "5");
    EXPECT_EQ(handled[0].arg("lparam"), "6");
}

// The main window serves the engine's queue messages as a step of the engine: a box a callback
// opens there would hold the engine, so the test build stops, naming it.
TEST_F(MainFormLoop, ABoxOpenedByACallbackOfAQueueMessageStopsTheTestBuild) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            TfrmKAV2Main& f = quiet();
            dwyco_script::queue(dwyco_script::Trigger::onMessage(0x4321), [] {
                vcl::messageBox("Asked Too Soon", "a callback asks", vcl::MsgIcon::Warning, vcl::mbOK);
            });
            appLoop_.queue().postMessage(f.Handle(), 0x4321, 0, 0);
            runUntil([] { return false; });
        },
        "message box \"Asked Too Soon\" started inside the engine's service step");
}

// A question an engine callback raises is asked once the service step is over, so the engine goes
// on while its box waits for the user: a message, a pal coming online and video frames all
// arrive meanwhile (the box's own loop is what the test runs while "the user thinks").
TEST_F(MainFormLoop, WhileABoxFromAnEngineCallbackWaitsTheEngineGoesOn) {
    Settings->NoVideo = false;
    TfrmKAV2Main& f = loggedIn();
    TKAV2ConMan& m = *f.ConMan;
    const std::string pal(10, '\x5b');
    const std::string palHex = dwyco_script::hexText(pal);
    m.PalMan->AddPal(palHex);
    auto frames = [] { return dwyco_script::calls("video_display").size(); };
    ASSERT_TRUE(runUntil([&] { return frames() >= 1; })) << "the self view shows frames";

    bool askedInService = true;
    bool messageArrived = false;
    bool palOnline = false;
    bool framesGoOn = false;
    dialogs_.answerMessageBox(vcl::mrNo, false, [&](const vcl::MessageBoxRequest& box) {
        if (box.text.find("requires authorization") == std::string::npos)
            return false;
        askedInService = m.InService;
        const int messagesBefore = m.Inbox->Messages.Count();
        const size_t framesBefore = frames();
        dwyco_script::IncomingMessage note;
        note.uid = pal;
        note.name = "Pat";
        note.text = "still there?";
        dwyco_script::receiveMessage(note);
        dwyco_script::setUserStatus(pal, 1);
        messageArrived = runUntil([&] { return m.Inbox->Messages.Count() > messagesBefore; });
        palOnline = runUntil([&] {
            const TKAV2PalUser* p = m.PalMan->FindPal(palHex);
            return p && p->Online;
        });
        framesGoOn = runUntil([&] { return frames() >= framesBefore + 3; });
        return true;
    });
    dwyco_script::palAuthRequest(std::string(10, '\x6c'), 1);
    ASSERT_TRUE(runUntil([&] { return dialogs_.pending() == 0; })) << "the question is asked";
    EXPECT_FALSE(askedInService);
    EXPECT_TRUE(messageArrived);
    EXPECT_TRUE(palOnline);
    EXPECT_TRUE(framesGoOn);
}

// A question posted inside the engine's step waits for the step's end even when the step serves
// the loop's due work itself (a window pumping events without waiting): the run that was due
// finds the engine still being serviced and comes back later.
TEST_F(MainFormLoop, AQuestionPostedInTheStepIsAskedAfterItEvenWhenTheStepServesTheLoop) {
    TfrmKAV2Main& f = quiet();
    TKAV2ConMan& m = *f.ConMan;
    bool asked = false;
    bool askedInService = true;
    bool askedInsideTheStep = true;
    dwyco_script::queue(dwyco_script::Trigger::nextService(), [&] {
        m.Prompts.Post([&] {
            asked = true;
            askedInService = m.InService;
        });
        QCoreApplication::processEvents();
        askedInsideTheStep = asked;
    });
    ASSERT_TRUE(runUntil([&] { return asked; }));
    EXPECT_FALSE(askedInsideTheStep);
    EXPECT_FALSE(askedInService);
}

// MSN's request says the contact added the user: a window of its own names the contact, once
// while it is open, and its answer goes to the engine as the special message it stands for.
TEST_F(MainFormLoop, AnMsnContactWhoAddedYouIsAskedInAWindowThatNamesItOnce) {
    TfrmKAV2Main& f = quiet();
    dwyco_eim_pal_add(DWYCO_EIM_MSN, "carol@example.com", 17, "Carol <i>C</i>", 14);
    f.ConMan->PalMan->Refresh();
    std::string carol;
    for (const TKAV2PalItem& p : f.ConMan->PalMan->Pals)
        if (p.User.HandleName == "Carol <i>C</i>")
            carol = dwyco_script::uidFromHex(p.UserID);
    ASSERT_EQ(carol.size(), 10u);
    dwyco_script::palAuthRequest(carol, 1);
    ASSERT_TRUE(runUntil([&] { return questions().size() == 1; }));
    dwyco_script::palAuthRequest(carol, 1);
    runUntil([] { return dwyco_script::pendingCallbacks() == 0; });
    runFor(50);
    ASSERT_EQ(questions().size(), 1u) << "one question per contact";
    TfrmAddedYou* q = questions()[0];
    EXPECT_EQ(q->lblQuestion->text().toStdString().rfind(
                  "Carol <i>C</i> (carol@example.com) has added you to their MSN contact list.", 0),
              0u);
    EXPECT_EQ(q->lblQuestion->textFormat(), Qt::PlainText);
    EXPECT_TRUE(dialogs_.messageBoxes().empty()) << "no modal box";

    dwyco_script::clearLog();
    q->btnAllow->click();
    const auto special = dwyco_script::calls("dwyco_make_special_zap_composition");
    ASSERT_EQ(special.size(), 1u);
    EXPECT_EQ(special[0].arg("kind"), "3");
    EXPECT_EQ(dwyco_script::calls("dwyco_zap_send").at(0).arg("recipients[0]"), dwyco_script::hexText(carol));
    EXPECT_TRUE(runUntil([&] { return questions().empty(); }));
}

// Contacts adding the user come unasked, while the user may be typing elsewhere: each question
// shows without taking the keyboard (the window system honours that; the offscreen one activates
// every window it shows) and at a place of its own inside the work area, a freed place taken
// again by the next.
TEST_F(MainFormLoop, QuestionsOfSeveralContactsAreEachSeenAndLeaveTheKeyboardAlone) {
    TfrmKAV2Main& f = quiet();
    std::vector<std::string> uids;
    for (int i = 0; i < 9; ++i) {
        const std::string address = "c" + std::to_string(i) + "@example.com";
        dwyco_eim_pal_add(DWYCO_EIM_MSN, address.c_str(), static_cast<int>(address.size()), address.c_str(),
                          static_cast<int>(address.size()));
    }
    f.ConMan->PalMan->Refresh();
    for (const TKAV2PalItem& p : f.ConMan->PalMan->Pals)
        if (p.User.HandleName.find("@example.com") != std::string::npos)
            uids.push_back(dwyco_script::uidFromHex(p.UserID));
    ASSERT_EQ(uids.size(), 9u);
    for (const std::string& uid : uids)
        dwyco_script::palAuthRequest(uid, 1);
    ASSERT_TRUE(runUntil([&] { return questions().size() == 9; }));

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    std::set<std::pair<int, int>> places;
    for (TfrmAddedYou* q : questions()) {
        EXPECT_TRUE(q->testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_TRUE(screen.contains(q->frameGeometry())) << q->UserID;
        places.insert({q->x(), q->y()});
    }
    EXPECT_EQ(places.size(), 9u) << "no question hides another";

    // The second one answered: the next contact's question takes its place.
    TfrmAddedYou* second = nullptr;
    for (TfrmAddedYou* q : questions())
        if (q->Slot == 1)
            second = q;
    ASSERT_NE(second, nullptr);
    const QPoint freed = second->pos();
    second->btnLater->click();
    ASSERT_TRUE(runUntil([&] { return questions().size() == 8; }));
    const std::string late = "late@example.com";
    dwyco_eim_pal_add(DWYCO_EIM_MSN, late.c_str(), static_cast<int>(late.size()), late.c_str(),
                      static_cast<int>(late.size()));
    f.ConMan->PalMan->Refresh();
    for (const TKAV2PalItem& p : f.ConMan->PalMan->Pals)
        if (p.User.HandleName == late)
            dwyco_script::palAuthRequest(dwyco_script::uidFromHex(p.UserID), 1);
    ASSERT_TRUE(runUntil([&] { return questions().size() == 9; }));
    bool placed = false;
    for (TfrmAddedYou* q : questions())
        placed = placed || (q->Slot == 1 && q->pos() == freed);
    EXPECT_TRUE(placed);
}

struct AdminCase {
    const char* name;
    bool noNag;
    uint8_t panic;
    std::vector<std::string> arriving;
    std::vector<std::string> shown;
    const char* lastmsg; // nullptr: no file
};

void PrintTo(const AdminCase& c, std::ostream* os) {
    *os << c.name;
}

class MainFormAdmin : public MainFormLoop, public ::testing::WithParamInterface<AdminCase> {};

TEST_P(MainFormAdmin, AdministratorMessagesShowAsTheNagSettingSays) {
    const AdminCase& c = GetParam();
    KWIni::WriteBool(Settings->IniFile, "General", "NoNagAdmin", c.noNag);
    TfrmKAV2Main& f = quiet();
    f.PanicMode = c.panic;
    std::vector<std::string> shown;
    for (const std::string& text : c.arriving) {
        dwyco_script::motd(0, text, 0, dwyco_script::Trigger::nextService());
        ASSERT_TRUE(runUntil([] { return dwyco_script::pendingCallbacks() == 0; }));
        for (const std::string& t : shownAdminTexts())
            shown.push_back(t);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TfrmAdminMsg*>(w))
                w->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(shown, c.shown);
    const std::filesystem::path last = home_.app().file("lastmsg.txt");
    if (c.lastmsg)
        EXPECT_EQ(readFile(last), c.lastmsg);
    else
        EXPECT_FALSE(std::filesystem::exists(last));
}

INSTANTIATE_TEST_SUITE_P(Cases, MainFormAdmin,
                         ::testing::Values(AdminCase{"NagAlways",
                                                     false,
                                                     0,
                                                     {"Hello <b>all</b>", "Hello <b>all</b>"},
                                                     {"Hello <b>all</b>", "Hello <b>all</b>"},
                                                     nullptr},
                                           AdminCase{"NoNagShowsEachNewTextOnce",
                                                     true,
                                                     0,
                                                     {"one", "one", "two", "two", "one"},
                                                     {"one", "two", "one"},
                                                     "one"},
                                           AdminCase{"NeverInPanic", true, 2, {"one", "two"}, {}, nullptr},
                                           AdminCase{"NeverInPanicNagging", false, 1, {"one"}, {}, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainFormLoop, MinimisingInPanicHidesEveryWindowAndRestoringBringsThemBack) {
    TfrmKAV2Main& f = started();
    auto* note = new TfrmAdminMsg;
    note->show();
    auto* hidden = new TfrmAdminMsg;
    hidden->setObjectName("hiddenBefore");
    ASSERT_EQ(visibleForms(),
              (std::vector<std::string>{"frmAdminMsg", "frmDirectory", "frmKAV2Main", "frmPreview"}));

    f.PanicMode = 2;
    f.setWindowState(f.windowState() | Qt::WindowMinimized); // as the window system minimises
    EXPECT_EQ(visibleForms(), std::vector<std::string>{});
    EXPECT_TRUE(vcl::Application::instance().minimized());
    EXPECT_EQ(vcl::tag(&f), TfrmKAV2Main::MinimizedFormTag);

    vcl::Application::instance().Restore();
    EXPECT_EQ(visibleForms(),
              (std::vector<std::string>{"frmAdminMsg", "frmDirectory", "frmKAV2Main", "frmPreview"}));
    EXPECT_EQ(f.PanicMode, 0);
    EXPECT_FALSE(f.isMinimized());
    EXPECT_FALSE(f.FDirectory->isMinimized());
    EXPECT_EQ(vcl::tag(&f), 0);
    EXPECT_EQ(vcl::tag(note), 0);
    EXPECT_FALSE(hidden->isVisible()) << "a window hidden before stays hidden";
}

TEST_F(MainFormLoop, AnOrdinaryMinimiseKeepsTheMainWindowAndDirectoryAndRestoresTheSelfViewOnlyWhileShown) {
    TfrmKAV2Main& f = started();
    f.showMinimized();
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.FDirectory->isVisible());
    EXPECT_TRUE(f.FDirectory->isMinimized());
    EXPECT_FALSE(f.FPreview->isVisible());

    f.SelfViewShown = false;
    f.showNormal(); // the user restores the window
    EXPECT_FALSE(vcl::Application::instance().minimized());
    EXPECT_FALSE(f.FDirectory->isMinimized());
    EXPECT_FALSE(f.FPreview->isVisible());
    EXPECT_EQ(vcl::tag(f.FPreview), 0);
}

TEST_F(MainFormLoop, ClosingMakesNoEngineCallAfterTheManagerIsFreed) {
    TfrmKAV2Main& f = started();
    EXPECT_TRUE(runUntil([] { return callbackSeen("login_result"); }));
    // Work that would reach the window if anything still serviced the engine.
    dwyco_script::motd(0, "late", 0, dwyco_script::Trigger::nextService());
    const win32::WindowHandle handle = f.Handle();

    f.close();
    EXPECT_TRUE(f.IsClosing());
    EXPECT_TRUE(std::filesystem::exists(Settings->IniFile));
    // The directory goes at the next turn of the loop.
    EXPECT_TRUE(runUntil([&f] { return !f.FDirectory; }));
    // The queue still runs until the window goes, but no longer into the engine.
    appLoop_.queue().postMessage(handle, 0x400, 0, 0);
    runFor(50);
    EXPECT_EQ(countOf("dwyco_handle_msg"), 0u);

    dwyco_script::clearLog();
    form_.reset();
    EXPECT_FALSE(vcl::Application::instance().OnIdle);
    EXPECT_FALSE(vcl::Application::instance().OnMessage);
    EXPECT_FALSE(vcl::Application::instance().OnRestore);
    EXPECT_EQ(ConMan, nullptr);
    appLoop_.queue().postMessage(handle, 0x400, 0, 0);
    runFor(50);
    const std::vector<std::string> names = callNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "dwyco_exit");
    EXPECT_THAT(shownAdminTexts(), IsEmpty());
}

struct EmergencyCase {
    const char* name;
    int problem;
    int exitCode;
    bool closes;
};

class MainFormEmergency : public MainFormLoop, public ::testing::WithParamInterface<EmergencyCase> {};

TEST_P(MainFormEmergency, TheEngineTextIsShownAndTheClientClosesWhenTheEngineCannotGoOn) {
    TfrmKAV2Main& f = quiet();
    dialogs_.answerMessageBox(vcl::mrOk, false, "engine trouble");
    dwyco_script::emergency(GetParam().problem, GetParam().exitCode, "engine trouble");
    ASSERT_TRUE(runUntil([] { return dwyco_script::pendingCallbacks() == 0; }));

    ASSERT_EQ(dialogs_.messageBoxes().size(), 1u);
    EXPECT_EQ(dialogs_.messageBoxes()[0].icon, vcl::MsgIcon::Warning);
    EXPECT_TRUE(std::filesystem::exists(Settings->IniFile)) << "the settings are saved";
    EXPECT_EQ(f.IsClosing(), GetParam().closes);
    EXPECT_EQ(f.isVisible(), !GetParam().closes);
}

INSTANTIATE_TEST_SUITE_P(Cases, MainFormEmergency,
                         ::testing::Values(EmergencyCase{"ProblemOne", 1, 0, true},
                                           EmergencyCase{"MustExit", 3, 1, true},
                                           EmergencyCase{"Warning", 3, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Messages arrive while the client folder takes no new file: one box, after the engine's step
// (a modal box inside it would hold the engine), and the messages on disk once it takes files.
TEST_F(MainFormLoop, MessagesTheFolderCannotTakeAreToldOnceAfterTheStepAndKept) {
    TfrmKAV2Main& f = quiet();
    const std::string alice = dwyco_script::uidFromHex("6b6176696f616c696365");
    dialogs_.answerMessageBox(vcl::mrOk, false, "the disk is full");
    std::vector<std::string> ids;
    {
        kavio::test::RefusedFiles full(ENOSPC);
        for (const char* text : {"one", "two", "three"})
            ids.push_back(
                dwyco_script::receiveMessage({alice, "", text, ""}, dwyco_script::Trigger::nextService()));
        int pending = 0;
        dwyco_service_channels(&pending); // the messages arrive
        dwyco_service_channels(&pending); // the engine tells
        EXPECT_EQ(dwyco_script::calls("emergency").size(), 1u);
        EXPECT_THAT(dialogs_.messageBoxes(), IsEmpty());
        ASSERT_TRUE(runUntil([this] { return !dialogs_.messageBoxes().empty(); }));
    }
    runFor(50);
    ASSERT_EQ(dialogs_.messageBoxes().size(), 1u);
    EXPECT_THAT(
        dialogs_.messageBoxes()[0].text,
        HasSubstr("could not be saved in the folder " + home_.app().path().string() + ": the disk is full"));
    EXPECT_EQ(dialogs_.messageBoxes()[0].icon, vcl::MsgIcon::Warning);
    EXPECT_FALSE(f.IsClosing());
    EXPECT_TRUE(f.isVisible());

    // The next write that succeeds brings them to disk.
    const std::string pal(10, '\x42');
    dwyco_pal_add(pal.data(), 10);
    for (const auto& id : ids)
        EXPECT_TRUE(std::filesystem::exists(home_.app().path() / (id + ".urd"))) << id;
}

// The client's own files refused on a read-only folder, the server password and the main
// window's place among them: told in one box, read back as set, and written by the retry once
// the folder takes files; a refusal after that is told again.
TEST_F(MainFormLoop, TheClientsOwnFilesRefusedAreToldOnceAndWrittenByTheRetry) {
    TfrmKAV2Main& f = quiet();
    dialogs_.answerMessageBox(vcl::mrOk, false, "the disk is read-only");
    auto* retry = f.findChild<QTimer*>("timerUnsavedRetry");
    ASSERT_NE(retry, nullptr);
    const std::string server = Settings->AppFolder + "server.lif";
    const std::string places = Settings->AppFolder + "forminfo.ini";
    {
        kavio::test::RefusedFiles readOnly(EROFS);
        answerServerPassword("kept password");
        KAVIOWinMan::ShowServerPassword();
        f.move(40, 50);
        KWFormUtils::SaveFormPosition(&f);
        Settings->KbpsSend = 55;
        Settings->Save();
        TkavioMessageItem message;
        message.ID = "kept";
        ConMan->Inbox->Messages.AddOrUpdate(message);
        f.SaveInbox();
        ASSERT_TRUE(runUntil([this] { return !dialogs_.messageBoxes().empty(); }));
        // The engine's refusal in the same outage adds no box.
        dwyco_script::receiveMessage({dwyco_script::uidFromHex("6b6176696f616c696365"), "", "kept too", ""},
                                     dwyco_script::Trigger::now());
        ASSERT_TRUE(runUntil([] { return dwyco_script::calls("emergency").size() == 1; }));
        EXPECT_TRUE(retry->isActive());
        EXPECT_EQ(retry->interval(), TfrmKAV2Main::UnsavedRetryMs);
        EXPECT_EQ(KWIni::ReadString(server, "Main", "Server", ""), "kept password");
        // Still refused: the retry writes nothing and keeps trying.
        f.RetryUnsaved();
        EXPECT_TRUE(retry->isActive());
    }
    runFor(50);
    ASSERT_EQ(dialogs_.messageBoxes().size(), 1u);
    EXPECT_THAT(dialogs_.messageBoxes()[0].text,
                HasSubstr("The file server.lif could not be saved in the folder " +
                          home_.app().path().string() + ": the disk is read-only"));
    EXPECT_EQ(readFile(server).find("kept password"), std::string::npos) << "not on disk yet";

    f.RetryUnsaved();
    EXPECT_TRUE(retry->isActive()) << "the engine's message still waits";
    EXPECT_NE(readFile(server).find("Server=kept password\r\n"), std::string::npos);
    EXPECT_EQ(KWIni::ReadInteger(places, "frmKAV2MainPosition", "Left", -1), f.frameGeometry().left());
    EXPECT_EQ(KWIni::ReadInteger(Settings->IniFile, "Modem", "KbpsSend", 0), 55);
    TkavioInbox stored;
    stored.Load();
    EXPECT_NE(stored.Messages.FindByID("kept"), nullptr);
    // The engine's next write that takes brings its own along; then nothing waits anywhere, and
    // the next retry ends the outage.
    dwyco_pal_add(std::string(10, '\x42').data(), 10);
    f.RetryUnsaved();
    EXPECT_FALSE(retry->isActive());

    dialogs_.answerMessageBox(vcl::mrOk, false, "The settings could not be saved");
    {
        kavio::test::RefusedFiles full(ENOSPC);
        Settings->Save();
    }
    ASSERT_TRUE(runUntil([this] { return dialogs_.messageBoxes().size() == 2; }));
    EXPECT_TRUE(retry->isActive());
}

// File > Exit while the folder is full: the engine's messages and the client's settings that
// wait are named in one question; going on keeps the client running and trying, and once space
// returns Exit quits without a word, everything on disk. The outage itself gave one box.
TEST_F(MainFormLoop, ExitWithWritesWaitingAsksAndGoingOnTryingKeepsTheClientRunning) {
    TfrmKAV2Main& f = quiet();
    const std::string alice = dwyco_script::uidFromHex("6b6176696f616c696365");
    const std::string folder = home_.app().path().string();
    dialogs_.answerMessageBox(vcl::mrOk, false, "KAVIO keeps what could not be saved");
    dialogs_.answerMessageBox(vcl::mrNo, false, "Quit anyway?");
    std::vector<std::string> ids;
    {
        kavio::test::RefusedFiles full(ENOSPC);
        for (const char* text : {"one", "two", "three"})
            ids.push_back(dwyco_script::receiveMessage({alice, "", text, ""}, dwyco_script::Trigger::now()));
        // Refused before the engine's step tells of its own: still one box.
        KWIni::WriteString(Settings->IniFile, "Sounds", "Ring", "bell.wav");
        ASSERT_TRUE(runUntil([] { return dwyco_script::calls("emergency").size() == 1; }));
        runFor(50);
        f.OnMenuCommand(TfrmKAV2Main::cmdExit);
    }
    EXPECT_FALSE(f.IsClosing());
    EXPECT_TRUE(f.isVisible());
    ASSERT_EQ(dialogs_.messageBoxes().size(), 2u) << "one box for the outage, one question";
    const std::string question = dialogs_.messageBoxes()[1].text;
    EXPECT_THAT(question,
                HasSubstr("A received message (3 files), in the folder " + folder + ": the disk is full."));
    EXPECT_THAT(question, HasSubstr("The settings, in the folder " + folder + ": the disk is full."));
    EXPECT_EQ(dialogs_.messageBoxes()[1].buttons, unsigned(vcl::mbYes | vcl::mbNo));
    EXPECT_TRUE(f.findChild<QTimer*>("timerUnsavedRetry")->isActive()) << "it goes on trying";

    f.OnMenuCommand(TfrmKAV2Main::cmdExit);
    EXPECT_TRUE(f.IsClosing());
    EXPECT_EQ(dialogs_.messageBoxes().size(), 2u);
    for (const auto& id : ids)
        EXPECT_TRUE(std::filesystem::exists(home_.app().path() / (id + ".urd"))) << id;
    EXPECT_EQ(KWIni::ReadString(Settings->IniFile, "Sounds", "Ring", ""), "bell.wav");
}

// The folder filled up since the last write: the exit's own write of the settings finds it, and
// the question is the only box; quitting anyway closes.
TEST_F(MainFormLoop, ExitOnAFolderThatFilledSinceTheLastWriteAsksAndQuitsAnyway) {
    TfrmKAV2Main& f = quiet();
    dialogs_.answerMessageBox(vcl::mrYes, false, "Quit anyway?");
    {
        kavio::test::RefusedFiles full(ENOSPC);
        f.close();
        runFor(50);
    }
    EXPECT_TRUE(f.IsClosing());
    ASSERT_EQ(dialogs_.messageBoxes().size(), 1u);
    EXPECT_THAT(
        dialogs_.messageBoxes()[0].text,
        HasSubstr("The settings, in the folder " + home_.app().path().string() + ": the disk is full."));
}

TEST_F(MainFormLoop, TheWindowMenuListsTheOpenWindowsButTheOneShowingIt) {
    TfrmKAV2Main& f = started();
    QMenu menu;
    f.RebuildWindowMenu(&menu, &f);
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions()[0]->text(), "Directory");
    EXPECT_EQ(menu.actions()[0]->data().toInt(), 301);
    EXPECT_EQ(menu.actions()[1]->text(), "Self View");
    EXPECT_EQ(menu.actions()[1]->data().toInt(), 303);

    f.RebuildWindowMenu(&menu, f.FDirectory);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions()[0]->text(), "Self View");

    f.ShowSelfView(false);
    f.RebuildWindowMenu(&menu, f.FDirectory);
    EXPECT_THAT(menu.actions(), IsEmpty());
}

} // namespace
