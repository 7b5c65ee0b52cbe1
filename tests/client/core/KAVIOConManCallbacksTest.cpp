/*
 * Tests the free functions in the callbacks namespace, which the engine calls, against the manager
 * that the fixture's started() returns. wired() hooks every event to a lambda that appends one
 * text line to events_. Each case then compares events_ and the fixture's debug_ with exact string
 * lists. Other tests drive the callbacks through the engine script and service(). They check that
 * exceptions thrown by handlers are caught and logged, that a handler may free the manager, and
 * that frames reach a recording window layer before any frame event is raised.
 */
#include "KAVIOConManCallbacks.h"
#include "KAVIOConManFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using conman_test::ConManFixture;
using ::testing::Contains;
using ::testing::ElementsAre;
namespace cb = KAVIOConManCallbacks;

// Renders a bool as "1" or "0" so event and window lines compare as plain strings, e.g. b(true)
// gives "1".
std::string b(bool v) {
    return v ? "1" : "0";
}

// Every event of the manager, written down as "Name arg arg ...".
class ConManCallbacksTest : public ConManFixture {
protected:
    // Returns the started manager with every event assigned. Call it before firing callbacks,
    // because the test of unassigned events expects nothing to be raised without a handler. Each
    // lambda copies rec, which captures this, so every line lands in the fixture's events_.
    TKAV2ConMan& wired() {
        TKAV2ConMan& m = started();
        // Takes the line by value and moves it into events_, so each handler builds one string and
        // hands it over.
        auto rec = [this](std::string line) { events_.push_back(std::move(line)); };
        m.OnEmergency = [rec](int p, bool exit, const std::string& t) {
            // exit goes through b, and the cases expect only exit code 1 to become true:
            // Emergency(2, 2, "odd") must appear as "Emergency 2 0 odd".
            rec("Emergency " + std::to_string(p) + " " + b(exit) + " " + t);
        };
        m.OnAdminMessage = [rec](const std::string& t) { rec("AdminMessage " + t); };
        m.OnAutoUpdateStatus = [rec](const std::string& t, bool ok, bool available) {
            rec("AutoUpdateStatus " + t + " " + b(ok) + " " + b(available));
        };
        m.OnAutoUpdateProgress = [rec](const std::string& t, int pct) {
            rec("AutoUpdateProgress " + t + " " + std::to_string(pct));
        };
        m.OnAutoUpdateDone = [rec](int r) { rec("AutoUpdateDone " + std::to_string(r)); };
        // The pixel pointer is logged only as "px" or "null" because its address differs from run
        // to run.
        m.OnPreviewFrame = [rec](int ui, void* px, int w, int h, int d) {
            rec("PreviewFrame " + std::to_string(ui) + " " + (px ? "px" : "null") + " " + std::to_string(w) +
                " " + std::to_string(h) + " " + std::to_string(d));
        };
        m.OnVideoFrame = [rec](int ui, void* px, int w, int h, int d) {
            rec("VideoFrame " + std::to_string(ui) + " " + (px ? "px" : "null") + " " + std::to_string(w) +
                " " + std::to_string(h) + " " + std::to_string(d));
        };
        m.OnVideoWindowInit = [rec](int ui, int chan) {
            rec("VideoWindowInit " + std::to_string(ui) + " " + std::to_string(chan));
        };
        m.OnExternalIMStatus = [rec](int net, int status) {
            rec("ExternalIMStatus " + std::to_string(net) + " " + std::to_string(status));
        };
        m.OnZapStopped = [rec](int id) { rec("ZapStopped " + std::to_string(id)); };
        m.OnViewStopped = [rec](int id) { rec("ViewStopped " + std::to_string(id)); };
        m.OnMessageSendStatus = [rec](int id, int code) {
            rec("MessageSendStatus " + std::to_string(id) + " " + std::to_string(code));
        };
        m.OnMessageSendProgress = [rec](int id, int pct, const std::string& t) {
            rec("MessageSendProgress " + std::to_string(id) + " " + std::to_string(pct) + " " + t);
        };
        m.OnZapAppeared = [rec](int offer, const std::string& name, int size, const std::string& uid) {
            rec("ZapAppeared " + std::to_string(offer) + " " + name + " " + std::to_string(size) + " [" +
                uid + "]");
        };
        // The text arrives as a raw const char*, so a null pointer is printed as "(null)" instead
        // of being turned into a std::string.
        m.OnServerMessageProgress = [rec](int id, const char* t, int pct) {
            rec("ServerMessageProgress " + std::to_string(id) + " " + (t ? t : "(null)") + " " +
                std::to_string(pct));
        };
        // Frames whose ui equals 7 are expected as PreviewFrame and every other ui as VideoFrame,
        // as the "own preview frame" and "other frame" cases show.
        m.FvideoPreviewID = 7;
        return m;
    }

    // One line per raised event, in raising order, cleared by each case before it fires.
    std::vector<std::string> events_;
};

// Ten raw bytes including 0xff, built with an explicit length so no byte ends the string early.
// kUidHex is the lowercase hex that ZapAppeared is expected to carry for them, while a 9- or
// 11-byte uid or a null one is expected to give empty brackets.
const std::string kUid("\x01\x02\x03\x04\x05\x06\x07\x08\x09\xff", 10);
const std::string kUidHex = "010203040506070809ff";
// A non-null buffer used only so frames report "px". The handlers never read its contents.
char pixels[3] = {};

TEST_F(ConManCallbacksTest, EachCallbackRaisesItsEventWithTheEnginesArguments) {
    // Each case names itself, fires one callback, and lists the exact events and debug lines it
    // must produce in order. Empty lists mean nothing may be emitted at all.
    struct Case {
        const char* what;
        std::function<void(TKAV2ConMan&)> fire;
        std::vector<std::string> events;
        std::vector<std::string> debug;
    };
    const std::vector<Case> cases = {
        {"emergency, must exit",
         [](auto&) { cb::Emergency(4, 1, "disk full"); },
         {"Emergency 4 1 disk full"},
         {}},
        {"emergency, other exit code", [](auto&) { cb::Emergency(2, 2, "odd"); }, {"Emergency 2 0 odd"}, {}},
        {"message of the day", [](auto&) { cb::Motd(9, "Welcome", 3); }, {"AdminMessage Welcome"}, {}},
        {"null text", [](auto&) { cb::Motd(9, nullptr, 3); }, {"AdminMessage "}, {}},
        {"own preview frame",
         [](auto&) { cb::VideoDisplay(7, pixels, 160, 120, 3); },
         {"PreviewFrame 7 px 160 120 3"},
         {}},
        {"other frame",
         [](auto&) { cb::VideoDisplay(8, pixels, 320, 240, 3); },
         {"VideoFrame 8 px 320 240 3"},
         {}},
        {"display init outside a room", [](auto&) { cb::VideoDisplayInit(3, 8); }, {}, {}},
        {"display init in a room",
         [](TKAV2ConMan& m) {
             // VideoDisplayInit is expected to raise VideoWindowInit only while ConferenceMode is
             // set, with its two arguments swapped: (3, 8) gives "VideoWindowInit 8 3".
             m.ConferenceMode = true;
             cb::VideoDisplayInit(3, 8);
             // Restored because every case shares one manager, and the later cases assume it is
             // outside a room.
             m.ConferenceMode = false;
         },
         {"VideoWindowInit 8 3"},
         {}},
        {"quick message offer",
         [](auto&) { cb::ZapAppearance(5, "bob", 1234, kUid.data(), 10); },
         {"ZapAppeared 5 bob 1234 [" + kUidHex + "]"},
         {}},
        {"offer with a 9-byte uid",
         [](auto&) { cb::ZapAppearance(5, "bob", 1, kUid.data(), 9); },
         {"ZapAppeared 5 bob 1 []"},
         {}},
        {"offer with an 11-byte uid",
         [](auto&) { cb::ZapAppearance(5, "bob", 1, (kUid + "x").data(), 11); },
         {"ZapAppeared 5 bob 1 []"},
         {}},
        {"offer without uid",
         [](auto&) { cb::ZapAppearance(5, "bob", 1, nullptr, 10); },
         {"ZapAppeared 5 bob 1 []"},
         {}},
        {"engine debug message", [](auto&) { cb::DebugMessage(1, "noise"); }, {}, {}},
        {"update check failed",
         [](auto&) { cb::AutoUpdateStatus(0, "no answer"); },
         {"AutoUpdateStatus no answer 0 0"},
         {}},
        {"up to date",
         [](auto&) { cb::AutoUpdateStatus(1, "current"); },
         {"AutoUpdateStatus current 1 0"},
         {}},
        {"update available", [](auto&) { cb::AutoUpdateStatus(2, "new"); }, {"AutoUpdateStatus new 1 1"}, {}},
        {"update status 3", [](auto&) { cb::AutoUpdateStatus(3, "?"); }, {}, {}},
        {"update status -1", [](auto&) { cb::AutoUpdateStatus(-1, "?"); }, {}, {}},
        {"download signature failed",
         [](auto&) { cb::AutoUpdateDone(0); },
         {"AutoUpdateDone 0"},
         {"autoupdate_done: SIGNATURE_FAILED"}},
        {"download failed",
         [](auto&) { cb::AutoUpdateDone(1); },
         {"AutoUpdateDone 1"},
         {"autoupdate_done: DOWNLOAD_FAILED"}},
        {"run failed",
         [](auto&) { cb::AutoUpdateDone(2); },
         {"AutoUpdateDone 2"},
         {"autoupdate_done: RUN_FAILED"}},
        {"in progress",
         [](auto&) { cb::AutoUpdateDone(3); },
         {"AutoUpdateDone 3"},
         {"autoupdate_done: IN_PROGRESS"}},
        {"unknown done result", [](auto&) { cb::AutoUpdateDone(9); }, {"AutoUpdateDone 9"}, {}},
        {"download progress",
         [](auto&) { cb::AutoUpdateProgress(nullptr, "Fetching", 42); },
         {"AutoUpdateProgress Fetching 42"},
         {}},
        {"own network status",
         [](auto&) { cb::ExternalIMStatus(0, "up", 1); },
         {},
         {"EIM Status:  kvb 1 up"}},
        {"ICQ status",
         [](auto&) { cb::ExternalIMStatus(1, "online", 2); },
         {"ExternalIMStatus 1 2"},
         {"EIM Status:  ICQ 2 online"}},
        {"AIM status",
         [](auto&) { cb::ExternalIMStatus(2, "t", 0); },
         {"ExternalIMStatus 2 0"},
         {"EIM Status:  AIM 0 t"}},
        {"MSN status",
         [](auto&) { cb::ExternalIMStatus(3, "t", 0); },
         {"ExternalIMStatus 3 0"},
         {"EIM Status:  MSN 0 t"}},
        {"Yahoo status",
         [](auto&) { cb::ExternalIMStatus(4, "t", 5); },
         {"ExternalIMStatus 4 5"},
         {"EIM Status:  YAH 5 t"}},
        {"composition stopped", [](auto&) { cb::ZapStopped(12, nullptr); }, {"ZapStopped 12"}, {}},
        {"view stopped", [](auto&) { cb::ViewStopped(13, nullptr); }, {"ViewStopped 13"}, {}},
        {"sent",
         [](auto&) { cb::MessageSendStatus(11, 1, nullptr); },
         {"MessageSendStatus 11 1"},
         {"msg_callback, ID: 11 Code=1 MSG_SEND_OK"}},
        {"send failed",
         [](auto&) { cb::MessageSendStatus(11, 2, nullptr); },
         {"MessageSendStatus 11 2"},
         {"msg_callback, ID: 11 Code=2 MSG_SEND_FAILED"}},
        {"ignored",
         [](auto&) { cb::MessageSendStatus(11, 3, nullptr); },
         {"MessageSendStatus 11 3"},
         {"msg_callback, ID: 11 Code=3 MSG_IGNORED"}},
        {"attachment declined",
         [](auto&) { cb::MessageSendStatus(11, 4, nullptr); },
         {"MessageSendStatus 11 4"},
         {"msg_callback, ID: 11 Code=4 MSG_ATTACHMENT_DECLINED"}},
        {"attachment failed",
         [](auto&) { cb::MessageSendStatus(11, 5, nullptr); },
         {"MessageSendStatus 11 5"},
         {"msg_callback, ID: 11 Code=5 MSG_ATTACHMENT_FAILED"}},
        {"unknown send code",
         [](auto&) { cb::MessageSendStatus(11, 6, nullptr); },
         {"MessageSendStatus 11 6"},
         {"msg_callback, ID: 11 Code=6"}},
        {"send detail",
         [](auto&) { cb::MessageSendDetail(11, "sending", 40, nullptr); },
         {"MessageSendProgress 11 40 sending"},
         {"detail_callback, ID: 11 msg = sending"}},
        {"download progress of a server message",
         [](auto&) { cb::ServerMessageProgress(6, "half", 50, nullptr); },
         {"ServerMessageProgress 6 half 50"},
         {"Message_Download_Status, ID: 6 msg = half"}},
    };
    // All cases run on this single wired manager, so any case that changes state on it must put
    // that state back itself.
    TKAV2ConMan& m = wired();
    for (const auto& c : cases) {
        // Both logs are cleared per case, so each comparison covers only the one fire call.
        events_.clear();
        debug_.clear();
        c.fire(m);
        // c.what labels a failure, since this one test holds every case.
        EXPECT_EQ(events_, c.events) << c.what;
        EXPECT_EQ(debug_, c.debug) << c.what;
    }
}

// Uses started() and not wired(), so no event has a handler. The calls include null pixels and a
// negative ui and must go through quietly, leaving only the send-status debug line, which is
// written whether or not a handler exists.
TEST_F(ConManCallbacksTest, UnassignedEventsAreNotRaisedAndTheDebugLinesStillCome) {
    TKAV2ConMan& m = started();
    cb::Emergency(1, 1, "x");
    cb::VideoDisplay(-1, nullptr, 1, 1, 3);
    cb::VideoDisplay(2, nullptr, 1, 1, 3);
    cb::ZapAppearance(1, "a", 1, kUid.data(), 10);
    cb::MessageSendStatus(1, 1, nullptr);
    EXPECT_THAT(debug_, ElementsAre("msg_callback, ID: 1 Code=1 MSG_SEND_OK"));
    (void)m;
}

// Expects the handler to receive the very pointer passed in. Comparing seen with text compares
// addresses, so a copied string would fail.
TEST_F(ConManCallbacksTest, TheServerMessageTextIsTheEnginesOwnPointer) {
    TKAV2ConMan& m = wired();
    const char* seen = nullptr;
    // Replaces the wired recorder for this event only, capturing seen by reference.
    m.OnServerMessageProgress = [&](int, const char* t, int) { seen = t; };
    const char text[] = "progress";
    cb::ServerMessageProgress(1, text, 10, nullptr);
    EXPECT_EQ(seen, text);
}

// Fires the callbacks through the engine script instead of calling them directly, to check that
// registration reaches the same events.
TEST_F(ConManCallbacksTest, RegisteredCallbacksReachTheEventsThroughTheEngine) {
    wired();
    // With Trigger::now() the emergency is expected in events_ at once, before any service step.
    dwyco_script::emergency(3, 1, "engine trouble", dwyco_script::Trigger::now());
    dwyco_script::motd(1, "News", 0);
    dwyco_script::quickMessageOffer(21, "ann", 900, kUid);
    dwyco_script::autoUpdateStatus(2, "7.7");
    dwyco_script::debugMessage(1, "ignored");
    // Only the immediate emergency is expected so far; motd, the offer and the update status wait
    // for a service step, and the debug message never raises an event.
    EXPECT_THAT(events_, ElementsAre("Emergency 3 1 engine trouble"));
    // After the service step the queued callbacks are expected in the order they were scripted.
    service(*man_);
    EXPECT_THAT(events_, ElementsAre("Emergency 3 1 engine trouble", "AdminMessage News",
                                     "ZapAppeared 21 ann 900 [" + kUidHex + "]", "AutoUpdateStatus 7.7 1 1"));
}

// Hands the manager a one-row directory list built by the script helper and then services it once.
TEST_F(ConManCallbacksTest, ADirectoryListHandedToTheManagerIsReleased) {
    wired();
    dwyco_script::directoryDownloaded(dwyco_script::ListBuilder()
                                          .row()
                                          .text("000", "127.0.0.1:6780")
                                          .data("001004", kUid)
                                          .text("001001", "ann")
                                          .rows());
    service(*man_);
    // Zero live lists means the manager released every list it received during the service step.
    EXPECT_EQ(dwyco_script::liveLists(), 0);
}

// Handlers that throw a std::exception or a plain int must be caught inside the callback. Each
// must leave one "EXCEPTION in engine callback <name>" debug line, in firing order.
TEST_F(ConManCallbacksTest, NoExceptionFromAHandlerReachesTheEngine) {
    TKAV2ConMan& m = wired();
    m.OnAdminMessage = [](const std::string&) { throw std::runtime_error("handler fault"); };
    m.OnZapStopped = [](int) { throw 5; };
    EXPECT_NO_THROW(cb::Motd(1, "x", 0));
    EXPECT_NO_THROW(cb::ZapStopped(1, nullptr));
    EXPECT_THAT(debug_,
                ElementsAre("EXCEPTION in engine callback motd", "EXCEPTION in engine callback zap stopped"));

    // Through the engine's own service step as well.
    dwyco_script::motd(1, "y", 0);
    bool done = false;
    // Through Service the exception is expected to be caught at the callback itself, so the outer
    // "EXCEPTION Calling dwyco_service_channels" line must not appear.
    EXPECT_NO_THROW(m.Service(done));
    EXPECT_THAT(debug_, Contains("EXCEPTION in engine callback motd"));
    EXPECT_THAT(debug_, ::testing::Not(Contains("EXCEPTION Calling dwyco_service_channels")));
}

// The handler destroys the manager through man_.reset() and then throws. The callback must still
// swallow the exception, and the global ConMan is expected to read nullptr afterwards.
TEST_F(ConManCallbacksTest, AHandlerThatFreesTheManagerAndThrowsIsSafe) {
    TKAV2ConMan& m = wired();
    m.OnEmergency = [this](int, bool, const std::string&) {
        man_.reset();
        throw std::runtime_error("after the free");
    };
    EXPECT_NO_THROW(cb::Emergency(1, 1, "bye"));
    EXPECT_EQ(ConMan, nullptr);
}

} // namespace

// A window layer that records what it is asked and owns windows for the ui ids it opened.
class RecordingVideoWindows : public TKAV2VideoWindows {
public:
    // Keeps a reference to log, which must outlive this object. The test's local log outlives
    // man_.reset(), which keeps it readable afterwards.
    explicit RecordingVideoWindows(std::vector<std::string>& log) : log_(log) {}
    // Records ui as open so later frames for it are painted. The log line gives ui, then chan,
    // then the conference flag.
    void CreateVideoWindow(int ui, int chan, bool conference) override {
        open_.push_back(ui);
        log_.push_back("Create " + std::to_string(ui) + " " + std::to_string(chan) + " " + b(conference));
    }
    void CloseChannelWindow(int chan, bool conference) override {
        log_.push_back("Close " + std::to_string(chan) + " " + b(conference));
    }
    // Paints and returns true only for a ui opened through CreateVideoWindow. The last test
    // expects frames with no window to raise the video event instead.
    bool RouteFrame(int ui, void*, int w, int h, int d) override {
        const bool known = std::find(open_.begin(), open_.end(), ui) != open_.end();
        if (known)
            log_.push_back("Paint " + std::to_string(ui) + " " + std::to_string(w) + "x" + std::to_string(h) +
                           "x" + std::to_string(d));
        return known;
    }
    void SetWindowCaption(int chan, const std::string& text) override {
        log_.push_back("Caption " + std::to_string(chan) + " " + text);
    }
    void SetConferenceMode(bool v) override { log_.push_back("Conference " + b(v)); }
    void CloseAllWindows() override { log_.push_back("CloseAll"); }

private:
    // A reference and not a copy, so the test reads the same vector after the manager that owns
    // this layer is freed.
    std::vector<std::string>& log_;
    // The ui ids passed to CreateVideoWindow, duplicates kept, searched linearly on each frame.
    std::vector<int> open_;
};

// Channel 0 outside a room is expected to give "Create 5 0 0", and channel 4 in a room "Create 6 4
// 1". Frame 5 has a window and is painted with no event, frame 9 has none and raises the video
// event, and ui 1, the preview id, raises the preview event.
TEST_F(ConManCallbacksTest, StreamsOpenWindowsAndFramesGoToTheirWindowBeforeTheEvent) {
    std::vector<std::string> log;
    // make takes the recording layer by unique_ptr, so the manager holds it from here on.
    TKAV2ConMan& m = make(std::make_unique<RecordingVideoWindows>(log));
    // Initialize must succeed before any callback fires, or the ASSERT stops the test.
    ASSERT_TRUE(m.Initialize(true, nullptr));
    m.FvideoPreviewID = 1;
    m.OnVideoFrame = [&log](int ui, void*, int, int, int) { log.push_back("Event " + std::to_string(ui)); };
    m.OnPreviewFrame = [&log](int ui, void*, int, int, int) {
        log.push_back("Preview " + std::to_string(ui));
    };
    unsigned char pixels[3] = {};
    cb::VideoDisplayInit(0, 5); // channel 0 is a real channel
    m.ConferenceMode = true;
    cb::VideoDisplayInit(4, 6);
    cb::VideoDisplay(5, pixels, 160, 120, 3);
    cb::VideoDisplay(9, pixels, 160, 120, 3);
    cb::VideoDisplay(1, pixels, 160, 120, 3);
    // Freeing the manager before the check means its teardown must add no lines, because
    // ElementsAre demands exactly the five listed.
    man_.reset();
    EXPECT_THAT(log,
                ElementsAre("Create 5 0 0", "Create 6 4 1", "Paint 5 160x120x3", "Event 9", "Preview 1"));
}
