/*
 * Checks TKAV2ConMan, the connection manager, against a scripted engine by recording which engine
 * calls it makes, in what order and with which arguments. Each test gets a manager from the
 * fixture's make or started. It scripts engine results, queued jobs or failures through
 * dwyco_script, then runs service steps. It then compares the logged call names and arguments, the
 * debug lines and the events raised. The tests cover start order and the settings pushed at start,
 * the done flag of a service step, reentry and exceptions, events raised only on change, the
 * global manager pointer at teardown, and the small state wrappers.
 */
#include "DialogService.h"
#include "KAVIOConManCallbacks.h"
#include "KAVIOConManFixture.h"
#include "ScriptedDialogs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using conman_test::ConManFixture;
using dwyco_script::fn;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// An empty subclass so these tests get their own suite name over the shared fixture.
class ConManTest : public ConManFixture {};

// The seven callback registrations that Initialize makes after dwyco_service_handle, in this
// order, whether or not settings are pushed; both start tests append them to their expected
// sequence.
const std::vector<std::string> kCallbackRegistrations = {
    "dwyco_set_login_result_callback",         "dwyco_set_motd_callback",
    "dwyco_set_directory_downloaded_callback", "dwyco_set_video_display_callback",
    "dwyco_set_video_display_init_callback",   "dwyco_set_zap_appearance_callback",
    "dwyco_set_debug_message_callback"};

// Returns a followed by b. Because a is taken by value, the caller's vector is left as it was:
// concat({x}, {y, z}) gives {x, y, z}.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---- Construction and start ------------------------------------------------------------------

TEST_F(ConManTest, CreationPublishesTheManagerAndTakesTheCaptureModeFromTheSettings) {
    // Set before make because the manager takes DX9Mode from this setting when it is created.
    Settings->VideoDX9Mode = true;
    TKAV2ConMan& m = make();
    // The constructor stores the new manager in the global ConMan.
    EXPECT_EQ(ConMan, &m);
    EXPECT_TRUE(m.DX9Mode);
    EXPECT_EQ(m.DirectoryState, dsOffline);
    // -1 stands for no preview; the capture-stop test shows a reported stop setting it back to
    // this value.
    EXPECT_EQ(m.FvideoPreviewID, -1);
    EXPECT_TRUE(m.Muted);
    EXPECT_TRUE(m.FirstMessageScan);
    EXPECT_NE(m.PalMan, nullptr);
    EXPECT_NE(m.UserMan, nullptr);
    EXPECT_NE(m.Inbox, nullptr);
}

TEST_F(ConManTest, InitializeStartsTheEngineInOrderAndRaisesInitialized) {
    // Both settings show in the start sequence: the old pal port flag adds dwyco_set_old_pal_recv,
    // and the password's length is passed as len_password.
    Settings->UseOldPalUDPPorts = true;
    Settings->ServerPassword = "secret";
    TKAV2ConMan& m = make();
    std::vector<TKAV2ConMan*> initialized;
    // The handler reads DirectoryReady from inside the event, so the ready flag must already be
    // set when OnInitialized is raised.
    m.OnInitialized = [&](TKAV2ConMan* sender) {
        EXPECT_TRUE(m.DirectoryReady);
        initialized.push_back(sender);
    };
    // Its address serves as the window; it is only compared with what dwyco_set_main_msg_window
    // received.
    int window = 0;

    ASSERT_TRUE(m.Initialize(false, &window));

    // The skip-flag test expects this same prefix without dwyco_set_old_pal_recv, which appears
    // here only because UseOldPalUDPPorts is set above.
    const std::vector<std::string> start = {"dwyco_setup_autoupdate",
                                            "dwyco_set_autoupdate_status_callback",
                                            "dwyco_set_main_msg_window",
                                            "dwyco_set_login_password",
                                            "dwyco_set_old_pal_recv",
                                            "dwyco_set_emergency_callback",
                                            "dwyco_init",
                                            "dwyco_service_handle"};
    // No camera in this engine's world, so the driver update takes the bad-camera path.
    const std::vector<std::string> settingsPush = {
        "dwyco_set_user_data",  "dwyco_set_call_accept", "dwyco_set_moron_dork_mode",
        "dwyco_start_vfw",      "dwyco_set_video_input", "dwyco_get_vfw_drivers",
        "dwyco_list_release",   "dwyco_set_video_input", "dwyco_set_rate_tweaks",
        "dwyco_set_zap_data",   "dwyco_set_all_mute",    "dwyco_set_auto_squelch",
        "dwyco_set_full_duplex"};
    // ElementsAreArray compares the whole log in order, so an extra, missing or reordered engine
    // call fails here.
    EXPECT_THAT(callNames(), ElementsAreArray(concat(concat(start, settingsPush), kCallbackRegistrations)));
    EXPECT_THAT(initialized, ElementsAre(&m));
    EXPECT_TRUE(m.Initialized());
    // The failed-start test shows -1 here when dwyco_init fails.
    EXPECT_GE(m.ServiceHandle(), 0) << "the loop has the engine's handle to watch";

    const auto setup = only("dwyco_setup_autoupdate");
    EXPECT_EQ(setup.arg("program"), "client_core_KAVIOConManTest");
    EXPECT_EQ(setup.arg("library"), "cdcdll.dll");
    // Arguments are compared as the text the log records, so the pointer goes through
    // dwyco_script::ptr first.
    EXPECT_EQ(only("dwyco_set_main_msg_window").arg("window"), dwyco_script::ptr(&window));
    // Six is the length of the six-letter password set above.
    EXPECT_EQ(only("dwyco_set_login_password").arg("len_password"), "6");
    EXPECT_EQ(only("dwyco_set_old_pal_recv").arg("on"), "1");
    // The password reaches the engine, but no debug line may carry its text.
    for (const auto& line : debug_)
        EXPECT_THAT(line, Not(HasSubstr("secret")));

    // Each registration must hand the engine the matching static entry point of
    // KAVIOConManCallbacks, compared through fn in the form the log records.
    const std::vector<std::pair<std::string, std::string>> registered = {
        {"dwyco_set_autoupdate_status_callback", fn(KAVIOConManCallbacks::AutoUpdateStatus)},
        {"dwyco_set_emergency_callback", fn(KAVIOConManCallbacks::Emergency)},
        {"dwyco_set_login_result_callback", fn(KAVIOConManCallbacks::LoginResult)},
        {"dwyco_set_motd_callback", fn(KAVIOConManCallbacks::Motd)},
        {"dwyco_set_directory_downloaded_callback", fn(KAVIOConManCallbacks::DirectoryDownloaded)},
        {"dwyco_set_video_display_callback", fn(KAVIOConManCallbacks::VideoDisplay)},
        {"dwyco_set_video_display_init_callback", fn(KAVIOConManCallbacks::VideoDisplayInit)},
        {"dwyco_set_zap_appearance_callback", fn(KAVIOConManCallbacks::ZapAppearance)},
        {"dwyco_set_debug_message_callback", fn(KAVIOConManCallbacks::DebugMessage)},
    };
    // The call name streamed into the failure message tells which registration carried the wrong
    // callback.
    for (const auto& [call, callback] : registered)
        EXPECT_EQ(only(call).arg("cb"), callback) << call;
}

TEST_F(ConManTest, InitializeWithTheSkipFlagPushesNoSettings) {
    TKAV2ConMan& m = make();
    // With the skip flag no user data, video, rate, zap or audio call is made, and a null window
    // is accepted.
    ASSERT_TRUE(m.Initialize(true, nullptr));
    const std::vector<std::string> start = {
        "dwyco_setup_autoupdate",   "dwyco_set_autoupdate_status_callback", "dwyco_set_main_msg_window",
        "dwyco_set_login_password", "dwyco_set_emergency_callback",         "dwyco_init",
        "dwyco_service_handle"};
    // dwyco_set_old_pal_recv is absent here because this test does not set UseOldPalUDPPorts.
    EXPECT_THAT(callNames(), ElementsAreArray(concat(start, kCallbackRegistrations)));
}

TEST_F(ConManTest, AFailedEngineStartIsReportedAndNothingIsServiced) {
    TKAV2ConMan& m = make();
    int initialized = 0;
    m.OnInitialized = [&](TKAV2ConMan*) { ++initialized; };
    // The scripted engine fails only the next dwyco_init call, with the given reason.
    dwyco_script::failNext("dwyco_init", "no account");

    EXPECT_FALSE(m.Initialize(false, nullptr));

    EXPECT_EQ(initialized, 0);
    EXPECT_FALSE(m.Initialized());
    EXPECT_FALSE(m.DirectoryReady);
    EXPECT_THAT(debug_, Contains("ERROR: dwyco_init failed, the engine did not start."));
    // Nothing runs after the failed dwyco_init: no service handle request and no callback
    // registration.
    EXPECT_EQ(callNames().back(), "dwyco_init");
    EXPECT_EQ(m.ServiceHandle(), -1) << "nothing to watch";

    // service returns the step's done flag. With no engine the step must report done without
    // calling dwyco_service_channels, so a loop waiting for done stops.
    EXPECT_TRUE(service(m)) << "an idle loop without engine must not spin";
    EXPECT_EQ(countOf("dwyco_service_channels"), 0u);
}

TEST_F(ConManTest, ChangeSettingsPushesTheSettingsValues) {
    Settings->Comment = "Hello there";
    Settings->NickName = "Nick";
    Settings->Email = "nick@example.org";
    Settings->Location = "Home";
    Settings->ShowAllFrames = false;
    Settings->KbpsSend = 128;
    Settings->KbpsRcv = 256;
    Settings->AutoAcceptQM = false;
    Settings->TooFast = true;
    Settings->SaveSentMsgs = false;
    TKAV2ConMan& m = make();
    // Muted starts true at creation, so it is cleared here to show that dwyco_set_all_mute follows
    // the field.
    m.Muted = false;

    m.ChangeSettings(false);

    // Among the settings, only the rate values are logged; text fields such as the email never
    // reach the debug lines.
    EXPECT_THAT(debug_, ElementsAre(" ", "Change Settings Started...", "  Setting rate_tweaks...",
                                    "    KbpsSend: 128", "    KbpsRcv: 256"));
    struct Expect {
        const char* call;
        const char* arg;
        std::string value;
    };
    // Booleans are logged as 0 or 1. real_name takes the nickname as well, and auto_squelch and
    // full_duplex are on with no setting set for them in this test.
    const std::vector<Expect> expected = {
        {"dwyco_set_user_data", "description", "Hello there"},
        {"dwyco_set_user_data", "handle", "Nick"},
        {"dwyco_set_user_data", "email", "nick@example.org"},
        {"dwyco_set_user_data", "real_name", "Nick"},
        {"dwyco_set_user_data", "location", "Home"},
        {"dwyco_set_user_data", "reserved", "0"},
        {"dwyco_set_moron_dork_mode", "show_all_frames", "0"},
        {"dwyco_set_rate_tweaks", "max_frame_bytes", "128000"},
        {"dwyco_set_rate_tweaks", "max_fps", "12"},
        {"dwyco_set_rate_tweaks", "udp_buffer", "32768"},
        {"dwyco_set_rate_tweaks", "tcp_buffer", "10000"},
        {"dwyco_set_rate_tweaks", "kbps_send", "128"},
        {"dwyco_set_rate_tweaks", "kbps_recv", "256"},
        {"dwyco_set_rate_tweaks", "reserved", "0"},
        {"dwyco_set_zap_data", "always_server", "0"},
        {"dwyco_set_zap_data", "auto_accept", "0"},
        {"dwyco_set_zap_data", "auto_play", "0"},
        {"dwyco_set_zap_data", "use_old_timing", "1"},
        {"dwyco_set_zap_data", "ignore_unknown", "0"},
        {"dwyco_set_zap_data", "too_fast", "1"},
        {"dwyco_set_zap_data", "save_sent", "0"},
        {"dwyco_set_zap_data", "reserved1", "0"},
        {"dwyco_set_zap_data", "reserved2", "0"},
        {"dwyco_set_all_mute", "on", "0"},
        {"dwyco_set_auto_squelch", "on", "1"},
        {"dwyco_set_full_duplex", "on", "1"},
    };
    // After one ChangeSettings each of these calls is logged once; the streamed names identify a
    // mismatching argument.
    for (const auto& e : expected)
        EXPECT_EQ(only(e.call).arg(e.arg), e.value) << e.call << " " << e.arg;

    // The opposite flags.
    Settings->ShowAllFrames = true;
    Settings->AutoAcceptQM = true;
    Settings->TooFast = false;
    Settings->SaveSentMsgs = true;
    m.Muted = true;
    // Clearing the log lets the second push be read on its own, without the first push's calls.
    dwyco_script::clearLog();
    m.ChangeSettings(false);
    EXPECT_EQ(only("dwyco_set_moron_dork_mode").arg("show_all_frames"), "1");
    EXPECT_EQ(only("dwyco_set_zap_data").arg("auto_accept"), "1");
    EXPECT_EQ(only("dwyco_set_zap_data").arg("too_fast"), "0");
    EXPECT_EQ(only("dwyco_set_zap_data").arg("save_sent"), "1");
    // all_mute follows the value Muted holds at the time of the push.
    EXPECT_EQ(only("dwyco_set_all_mute").arg("on"), "1");
}

// ---- The service step --------------------------------------------------------------------------

TEST_F(ConManTest, DoneIsTrueExactlyWhenTheEngineHasNothingPending) {
    TKAV2ConMan& m = started();
    // The pending count scripted for dwyco_service_channels decides done: 0 gives true, while 1 or
    // 5 give false.
    for (int pending : {0, 1, 5}) {
        dwyco_script::setOut("dwyco_service_channels", "pending", pending);
        EXPECT_EQ(service(m), pending == 0) << pending;
    }
}

TEST_F(ConManTest, WorkQueuedDuringAStepKeepsTheLoopBusyUntilItRan) {
    TKAV2ConMan& m = started();
    bool ran = false;
    // The outer job runs during the first step and queues an inner job for the next one; that
    // queued job must make the first step report not done.
    dwyco_script::queue(dwyco_script::Trigger::nextService(), [&] {
        dwyco_script::queue(dwyco_script::Trigger::nextService(), [&] { ran = true; });
    });
    EXPECT_FALSE(service(m));
    EXPECT_FALSE(ran);
    // The second step runs the inner job and, with nothing left queued, reports done.
    EXPECT_TRUE(service(m));
    EXPECT_TRUE(ran);
}

TEST_F(ConManTest, AStepCalledFromInsideAStepReturnsAtOnceLeavingDoneAlone) {
    TKAV2ConMan& m = started();
    bool innerDone = false;
    bool innerRan = false;
    // The directory status event fires inside the step, so InService is still set and the nested
    // Service must return at once.
    m.OnDirectoryStatus = [&](const std::string&) {
        EXPECT_TRUE(m.InService);
        // The nested call leaves innerDone untouched at false, and only the outer step reaches the
        // engine, as the single dwyco_service_channels count shows.
        m.Service(innerDone);
        innerRan = true;
    };
    // Going online changes the directory status, which raises OnDirectoryStatus during this step.
    dwyco_script::setResult("dwyco_directory_online", 1);

    EXPECT_TRUE(service(m));

    EXPECT_TRUE(innerRan);
    EXPECT_FALSE(innerDone);
    EXPECT_FALSE(m.InService);
    EXPECT_EQ(countOf("dwyco_service_channels"), 1u);
}

// A box opened from a callback of the engine's step would hold the engine until it closed: the
// test build stops there, naming the box, whichever way the engine was entered.
TEST_F(ConManTest, ABoxOpenedInsideTheEnginesStepStopsTheTestBuildNamingIt) {
    // The threadsafe style reruns the test binary for each death statement, so each block builds
    // its own manager and scripted engine inside itself.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string room = std::string("R") + std::string(9, '\x01');
    // Installs a status handler that opens a warning box, so any status text raised during a step
    // opens a box.
    const auto askOnFailure = [](TKAV2ConMan& m) {
        m.OnStatusText = [](const std::string& text) {
            vcl::messageBox("Enter Room Failed", text, vcl::MsgIcon::Warning, vcl::mbOK);
        };
    };
    // EXPECT_DEATH matches this as a regular expression against the dying child's error output;
    // the quoted title names the box.
    const std::string stop = "message box \"Enter Room Failed\" started inside the engine's service step";
    // First path: a wrong room password given to RoomEnter, with the failure reaching OnStatusText
    // during the following service step.
    EXPECT_DEATH(
        {
            vcl::ScriptedDialogs dialogs;
            dwyco_script::Room private_;
            private_.id = room;
            private_.password = "pw";
            dwyco_script::addRoom(private_);
            TKAV2ConMan& m = started();
            askOnFailure(m);
            m.RoomEnter(room, "wrong");
            service(m);
        },
        stop);
    // Second path: the same box reached while the manager handles a window message, through a job
    // the scripted engine runs when that message id arrives.
    EXPECT_DEATH(
        {
            vcl::ScriptedDialogs dialogs;
            TKAV2ConMan& m = started();
            askOnFailure(m);
            dwyco_script::queue(dwyco_script::Trigger::onMessage(0x4321),
                                [&m] { m.OnStatusText("Enter Room Failed: Wrong password"); });
            m.HandleMessage(nullptr, 0, 0x4321, 0, 0);
        },
        stop);
}

TEST_F(ConManTest, TheDirectoryStatusIsRaisedOnlyWhenItChanges) {
    TKAV2ConMan& m = started();
    std::vector<std::string> raised;
    m.OnDirectoryStatus = [&](const std::string& text) { raised.push_back(text); };
    // One step's scripted directory flags, the single status text it must raise, and the state and
    // ready flag after it.
    struct Step {
        int starting, online, downloading;
        const char* raised; // null: nothing
        uint8_t state;
        bool ready;
    };
    // Traced from step 0: offline stays silent; online raises Online! and sets ready; repeating
    // online raises nothing; downloading raises Downloading... and stays ready. Starting together
    // with online gives Starting... and clears ready, so starting wins. All flags off then raise
    // Offline once, and the last step stays silent.
    const std::vector<Step> steps = {
        {0, 0, 0, nullptr, dsOffline, false},        {0, 1, 0, "Online!", dsOnline, true},
        {0, 1, 0, nullptr, dsOnline, true},          {0, 0, 1, "Downloading...", dsDownloading, true},
        {1, 1, 0, "Starting...", dsStarting, false}, {0, 0, 0, "Offline", dsOffline, false},
        {0, 0, 0, nullptr, dsOffline, false},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        dwyco_script::setResult("dwyco_directory_starting", s.starting);
        dwyco_script::setResult("dwyco_directory_online", s.online);
        dwyco_script::setResult("dwyco_directory_downloading", s.downloading);
        // Cleared each step so only this step's events are compared.
        raised.clear();
        service(m);
        if (s.raised) {
            EXPECT_THAT(raised, ElementsAre(s.raised)) << "step " << i;
        } else {
            EXPECT_THAT(raised, IsEmpty()) << "step " << i;
        }
        EXPECT_EQ(m.DirectoryState, s.state) << "step " << i;
        EXPECT_EQ(m.DirectoryReady, s.ready) << "step " << i;
    }
}

TEST_F(ConManTest, AnExceptionInTheEngineStepIsLoggedAndTheStepGoesOn) {
    TKAV2ConMan& m = started();
    std::vector<std::string> raised;
    m.OnDirectoryStatus = [&](const std::string& text) { raised.push_back(text); };
    // The queued job throws inside the engine's step; Service must catch it, write the EXCEPTION
    // line and go on with its polling.
    dwyco_script::queue(dwyco_script::Trigger::nextService(),
                        [] { throw std::runtime_error("engine fault"); });
    dwyco_script::setResult("dwyco_directory_online", 1);

    bool done = false;
    EXPECT_NO_THROW(m.Service(done));

    EXPECT_THAT(debug_, Contains("EXCEPTION Calling dwyco_service_channels"));
    // The caught fault does not leave done false.
    EXPECT_TRUE(done);
    EXPECT_THAT(raised, ElementsAre("Online!")) << "the polling after the engine step still runs";
    EXPECT_FALSE(m.InService);
    // A later step reaches the engine again, so the fault did not leave InService set.
    service(m);
    EXPECT_EQ(countOf("dwyco_service_channels"), 2u);
}

TEST_F(ConManTest, AHandlerThatThrowsLeavesTheNextStepFree) {
    TKAV2ConMan& m = started();
    // Unlike an engine fault, a handler's exception leaves Service, yet InService must be cleared
    // on the way out or every later step would return at once.
    m.OnDirectoryStatus = [](const std::string&) { throw std::runtime_error("handler fault"); };
    dwyco_script::setResult("dwyco_directory_online", 1);
    bool done = false;
    EXPECT_THROW(m.Service(done), std::runtime_error);
    EXPECT_FALSE(m.InService);
    service(m);
    EXPECT_EQ(countOf("dwyco_service_channels"), 2u);
}

TEST_F(ConManTest, AudioIsPolledOnlyForAssignedEventsAndRaisedOnChange) {
    TKAV2ConMan& m = started();
    // With neither OnSpeakerChange nor OnMicChange assigned, the step polls neither audio call.
    service(m);
    EXPECT_EQ(countOf("dwyco_get_squelched"), 0u);
    EXPECT_EQ(countOf("dwyco_get_audio_output_in_progress"), 0u);

    std::vector<std::string> raised;
    m.OnSpeakerChange = [&](bool on) { raised.push_back(std::string("speaker ") + (on ? "on" : "off")); };
    m.OnMicChange = [&](bool on) { raised.push_back(std::string("mic ") + (on ? "on" : "off")); };
    struct Step {
        int audioOut, squelched;
        std::vector<std::string> raised;
    };
    // The mic is on when not squelched. Step 0 matches the starting state of both off and raises
    // nothing. Step 1 turns both on, speaker before mic. Step 2 repeats, step 3 raises only
    // speaker off, and step 4 squelches and raises mic off.
    const std::vector<Step> steps = {
        {0, 1, {}},          {1, 0, {"speaker on", "mic on"}}, {1, 0, {}}, {0, 0, {"speaker off"}},
        {0, 1, {"mic off"}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        dwyco_script::setResult("dwyco_get_audio_output_in_progress", steps[i].audioOut);
        dwyco_script::setResult("dwyco_get_squelched", steps[i].squelched);
        raised.clear();
        service(m);
        EXPECT_EQ(raised, steps[i].raised) << "step " << i;
    }
}

TEST_F(ConManTest, AWatchedCaptureStopIsReportedOnce) {
    struct Case {
        bool dx9;
        int capturing;
        bool stops;
        const char* line;
    };
    // In DX9 mode a stop is reported even while the engine says it captures; otherwise only
    // dwyco_is_capturing_video returning 0 counts as a stop.
    const std::vector<Case> cases = {
        {true, 1, true, "DX9 mode, faking that CAPTURE HAS STOPPED!"},
        {false, 1, false, nullptr},
        {false, 0, true, "VFW Mode, CAPTURE HAS STOPPED!"},
    };
    TKAV2ConMan& m = started();
    int stopped = 0;
    m.OnCaptureStopped = [&](TKAV2ConMan*) { ++stopped; };
    for (const auto& c : cases) {
        // Each case rearms the watch, the enable flag and the preview id, because a reported stop
        // clears all three.
        m.DX9Mode = c.dx9;
        m.CaptureStopWatch = true;
        m.CaptureEnabled = true;
        m.FvideoPreviewID = 4;
        dwyco_script::setResult("dwyco_is_capturing_video", c.capturing);
        stopped = 0;
        debug_.clear();
        service(m);
        EXPECT_EQ(stopped, c.stops ? 1 : 0) << c.dx9 << c.capturing;
        EXPECT_EQ(m.CaptureStopWatch, !c.stops);
        EXPECT_EQ(m.CaptureEnabled, !c.stops);
        EXPECT_EQ(m.FvideoPreviewID, c.stops ? -1 : 4);
        if (c.line) {
            EXPECT_THAT(debug_, Contains(c.line));
        }
        // A second step must not report again, since the stop cleared CaptureStopWatch.
        service(m);
        EXPECT_EQ(stopped, c.stops ? 1 : 0) << "reported once";
    }
}

TEST_F(ConManTest, ChangedPalStatesRefreshThePalsAndClearTheEngineFlag) {
    TKAV2ConMan& m = started();
    // With the engine's refresh flag off, the step neither reads the pal list nor touches the
    // flag.
    dwyco_script::setResult("dwyco_get_refresh_users", 0);
    service(m);
    EXPECT_EQ(countOf("dwyco_set_refresh_users"), 0u);
    EXPECT_EQ(countOf("dwyco_pal_get_list"), 0u);
    dwyco_script::setResult("dwyco_get_refresh_users", 1);
    // With the flag on, the step reads the pal list and turns the engine flag off.
    service(m);
    EXPECT_EQ(only("dwyco_set_refresh_users").arg("on"), "0");
    EXPECT_GE(countOf("dwyco_pal_get_list"), 1u);
}

// ---- End -----------------------------------------------------------------------------------------

TEST_F(ConManTest, DestroyingTheManagerExitsTheEngineAndLaterCallbacksReachNothing) {
    TKAV2ConMan& m = started();
    // The handler copies the shared counter, so the count stays readable after the manager and its
    // handler are gone.
    auto adminMessages = std::make_shared<int>(0);
    m.OnAdminMessage = [adminMessages](const std::string&) { ++*adminMessages; };
    // Trigger::now delivers the message of the day at once, and the manager raises it as an admin
    // message.
    dwyco_script::motd(1, "before", 0, dwyco_script::Trigger::now());
    ASSERT_EQ(*adminMessages, 1);
    dwyco_script::clearLog();

    // Destroying the manager must clear ConMan and call dwyco_shutdown_vfw before dwyco_exit.
    man_.reset();

    EXPECT_EQ(ConMan, nullptr);
    const auto names = callNames();
    const auto vfw = std::find(names.begin(), names.end(), "dwyco_shutdown_vfw");
    const auto exit = std::find(names.begin(), names.end(), "dwyco_exit");
    ASSERT_NE(vfw, names.end());
    ASSERT_NE(exit, names.end());
    EXPECT_LT(vfw, exit);

    // The engine still holds the callbacks; they must find no manager.
    KAVIOConManCallbacks::Motd(2, "after", 0);
    // With ConMan null, each direct callback call must do nothing.
    KAVIOConManCallbacks::Emergency(1, 1, "after");
    KAVIOConManCallbacks::VideoDisplay(3, nullptr, 160, 120, 3);
    // Only the message delivered before the reset was counted.
    EXPECT_EQ(*adminMessages, 1);
    // A list handed to a callback is released even when no manager takes it.
    KAVIOConManCallbacks::DirectoryDownloaded(
        dwyco_script::makeList(dwyco_script::ListBuilder().row().text("000", "0.0.0.0:0").rows()));
    EXPECT_EQ(dwyco_script::liveLists(), 0);
}

TEST_F(ConManTest, OnlyTheCurrentManagerClearsTheGlobal) {
    TKAV2ConMan& first = make();
    // A second manager created while the first lives takes over ConMan.
    auto second = std::make_unique<TKAV2ConMan>();
    EXPECT_EQ(ConMan, second.get());
    // man_ holds the first manager; its destructor must clear ConMan only when ConMan points at
    // itself.
    man_.reset();
    EXPECT_EQ(ConMan, second.get()) << "freeing another manager leaves the current one reachable";
    (void)first;
    second.reset();
    EXPECT_EQ(ConMan, nullptr);
}

// ---- Small wrappers --------------------------------------------------------------------------------

TEST_F(ConManTest, StateWrappersCallTheEngineAndWriteTheirDebugLines) {
    struct Case {
        const char* what;
        std::function<void(TKAV2ConMan&)> act;
        const char* call;
        const char* arg;
        const char* value;
        const char* line; // null: none
    };
    // The rating values run opposite to the flag: adult passes 0 and general passes 1, as the
    // logged constant names show.
    const std::vector<Case> cases = {
        {"adult", [](TKAV2ConMan& m) { m.SetAdultRating(true); }, "dwyco_set_rating", "rating", "0",
         "dwyco_set_rating(DWYCO_RATING_ADULT);"},
        {"general", [](TKAV2ConMan& m) { m.SetAdultRating(false); }, "dwyco_set_rating", "rating", "1",
         "dwyco_set_rating(DWYCO_RATING_GENERAL);"},
        {"dnd on", [](TKAV2ConMan& m) { m.SetDoNotDisturb(true); }, "dwyco_set_dnd", "on", "1",
         "Calling dwyco_set_dnd TRUE"},
        {"dnd off", [](TKAV2ConMan& m) { m.SetDoNotDisturb(false); }, "dwyco_set_dnd", "on", "0",
         "Calling dwyco_set_dnd FALSE"},
        {"invisible", [](TKAV2ConMan& m) { m.SetInvisible(true); }, "dwyco_set_invisible_state", "invisible",
         "1", "Calling dwyco_set_invisible_state TRUE"},
        {"visible", [](TKAV2ConMan& m) { m.SetInvisible(false); }, "dwyco_set_invisible_state", "invisible",
         "0", "Calling dwyco_set_invisible_state FALSE"},
        {"unmute", [](TKAV2ConMan& m) { m.SetMute(false); }, "dwyco_set_all_mute", "on", "0", nullptr},
        {"pause", [](TKAV2ConMan& m) { m.PauseAllChannels(true); }, "dwyco_pause_all_channels", "pause", "1",
         nullptr},
        {"eim account", [](TKAV2ConMan& m) { m.SetExternalIMAccount(4, "me", "pw"); },
         "dwyco_eim_set_acct_info", "network", "4", nullptr},
        {"eim stop", [](TKAV2ConMan& m) { m.StopExternalIM(1); }, "dwyco_eim_stop", "network", "1", nullptr},
    };
    TKAV2ConMan& m = started();
    for (const auto& c : cases) {
        dwyco_script::clearLog();
        debug_.clear();
        c.act(m);
        EXPECT_EQ(only(c.call).arg(c.arg), c.value) << c.what;
        if (c.line) {
            EXPECT_THAT(debug_, ElementsAre(c.line)) << c.what;
        } else {
            EXPECT_THAT(debug_, IsEmpty()) << c.what;
        }
    }
    // Each field keeps the last value set in the loop: general rating, dnd off, unmuted and
    // paused.
    EXPECT_FALSE(m.AdultRating);
    EXPECT_FALSE(m.DoNotDisturb);
    EXPECT_FALSE(m.Muted);
    EXPECT_TRUE(m.Paused);
}

TEST_F(ConManTest, ExternalNetworksOutsideOneToFourMakeNoEngineCall) {
    TKAV2ConMan& m = started();
    // 0, 5 and -1 fall outside one to four, so all four calls make no engine call and activity is
    // empty text.
    for (int network : {0, 5, -1}) {
        m.SetExternalIMAccount(network, "me", "pw");
        m.StartExternalIM(network);
        m.StopExternalIM(network);
        EXPECT_EQ(m.ExternalIMActivity(network), "");
    }
    EXPECT_THAT(callNames(), IsEmpty());
    // 3 is inside the range, so the start reaches the engine together with the status callback.
    m.StartExternalIM(3);
    EXPECT_EQ(only("dwyco_eim_start").arg("cb"), fn(KAVIOConManCallbacks::ExternalIMStatus));
}

TEST_F(ConManTest, AutoUpdateDownloadPassesItsCallbacks) {
    TKAV2ConMan& m = started();
    // Both callbacks go to the engine with the download request.
    m.StartAutoUpdateDownload();
    const auto call = only("dwyco_start_autoupdate_download");
    EXPECT_EQ(call.arg("progress_cb"), fn(KAVIOConManCallbacks::AutoUpdateProgress));
    EXPECT_EQ(call.arg("arg"), "0");
    EXPECT_EQ(call.arg("done_cb"), fn(KAVIOConManCallbacks::AutoUpdateDone));
}

TEST_F(ConManTest, NetDataKeepsTheNatPortOutAndLogsThePorts) {
    TKAV2ConMan& m = started();
    // The fourth value, the NAT port, is not passed on: the engine gets 0 for nat_port, while the
    // set line still logs the 4 it was given.
    m.SetNetData(1, 2, 3, 4, 5, 6, 7, 8);
    const auto set = only("dwyco_set_net_data");
    const std::vector<std::pair<const char*, const char*>> args = {
        {"primary_port", "1"}, {"secondary_port", "2"}, {"pal_port", "3"},
        {"nat_port", "0"},     {"routed_primary", "5"}, {"routed_secondary", "6"},
        {"routed_pal", "7"},   {"advertise", "8"},      {"reserved", "0"}};
    for (const auto& [arg, value] : args)
        EXPECT_EQ(set.arg(arg), value) << arg;

    int v[8] = {};
    // The values are read back from the engine, so v[3] comes back 0, as the second debug line
    // shows.
    m.GetNetData(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[7], 8);
    EXPECT_THAT(debug_, ElementsAre("dwyco_set_net_data (Ports) = 1, 2, 3, 4, 5, 6, 7, 8",
                                    "dwyco_get_net_data (Ports) = 1, 2, 3, 0, 5, 6, 7, 8"));
}

TEST_F(ConManTest, DebugLinesNeedDebugMode) {
    TKAV2ConMan& m = started();
    m.DebugMode = false;
    // With DebugMode off, a wrapper that would log writes nothing, and neither does DebugLog.
    m.SetDoNotDisturb(true);
    m.DebugLog("quiet");
    EXPECT_THAT(debug_, IsEmpty());
    m.DebugMode = true;
    // With no handler assigned, DebugLog must not throw, even in debug mode.
    m.OnDebugMessage = nullptr;
    EXPECT_NO_THROW(m.DebugLog("nobody listens"));
}

} // namespace
