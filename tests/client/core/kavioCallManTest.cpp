/*
 * Checks the call manager against the engine calls recorded by dwyco_script and the events it
 * raises. Construction registers the chat and call callbacks in a fixed order before dwyco_init.
 * ChangeSettings turns settings into the call-accept policy, and each way of placing a call fills
 * one dwyco_connect_all table. The static callbacks in kavioCallManCallbacks reach the manager
 * through the global CallMan and end as window calls and events. The tests use `wired` to route
 * every event and window call into one ordered log_, and clear the engine log before each step so
 * `only`, `callNames` and `calls` see only that step.
 */
#include "kavioCallMan.h"
#include "KAVIOConManFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using conman_test::ConManFixture;
using dwyco_script::fn;
using dwyco_script::ptr;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
namespace cb = kavioCallManCallbacks;

// Renders a flag as "1" or "0" so log lines compare as text; two flags are appended back to back,
// so priv true and direct false read "10".
std::string b(bool v) {
    return v ? "1" : "0";
}

// The explicit length of 10 matches the length the tests hand to the callbacks as a well-formed
// user id.
const std::string kUid("\x01\x02\x03\x04\x05\x06\x07\x08\x09\xff", 10);
// The lower-case hex text the manager is expected to report for kUid; an upper-case id given to
// Call is also expected to come out as this.
const std::string kUidHex = "010203040506070809ff";
// Expected wherever an id is "0", too short or absent, as in a direct call.
const std::string kZeroUid = "00000000000000000000";

// A window layer that records what the call manager asks of it.
class RecordingVideoWindows : public TKAV2VideoWindows {
public:
    // Holds a reference to the fixture's log, so window calls land in the same ordered list as the
    // event lines.
    explicit RecordingVideoWindows(std::vector<std::string>& log) : log_(log) {}
    void CreateVideoWindow(int, int, bool) override {}
    // Only closing and captions are logged, so expected logs hold "Close" and "Caption" lines and
    // nothing from the other window calls.
    void CloseChannelWindow(int chan, bool conference) override {
        log_.push_back("Close " + std::to_string(chan) + " " + b(conference));
    }
    // No frame is ever taken by this window layer.
    bool RouteFrame(int, void*, int, int, int) override { return false; }
    void SetWindowCaption(int chan, const std::string& text) override {
        log_.push_back("Caption " + std::to_string(chan) + " [" + text + "]");
    }
    void SetConferenceMode(bool) override {}
    void CloseAllWindows() override {}

private:
    std::vector<std::string>& log_;
};

// Builds a connection manager through ConManFixture and gives tests a call manager whose every
// event writes one text line to log_.
class CallManTest : public ConManFixture {
protected:
    // A started manager whose window layer and call events write to log_.
    TKAV2CallMan& wired(bool withWindows = true) {
        // Without windows the manager gets no window layer, which is how the no-windows test sees
        // events with no Caption or Close lines.
        TKAV2ConMan& m = withWindows ? make(std::make_unique<RecordingVideoWindows>(log_)) : make();
        // Initialize must succeed or no callback is registered with the engine.
        EXPECT_TRUE(m.Initialize(true, nullptr));
        TKAV2CallMan& c = *m.CallMan;
        // Each handler copies rec, which appends to this fixture's log_, so the handlers are only
        // valid while the fixture lives.
        auto rec = [this](std::string line) { log_.push_back(std::move(line)); };
        c.OnCallAppearance = [rec](const std::string& name, const std::string& location, int chan,
                                   const std::string& uid) {
            rec("Appearance " + name + " " + location + " " + std::to_string(chan) + " [" + uid + "]");
        };
        c.OnCallAppearanceDeath = [rec](int chan) { rec("AppearanceDeath " + std::to_string(chan)); };
        // Logs priv as the manager passed it, then overwrites the out-parameter with
        // acceptPrivate_; the acceptance tests use this to steer which destroy callback the
        // manager sets.
        c.OnCallAcceptance = [this, rec](int chan, const std::string& name, const std::string& third,
                                         const std::string& uid, bool& priv) {
            rec("Acceptance " + std::to_string(chan) + " " + name + " " + third + " [" + uid + "] " +
                b(priv));
            priv = acceptPrivate_;
        };
        c.OnChannelDestroyed = [rec](int chan, bool priv) {
            rec("Destroyed " + std::to_string(chan) + " " + b(priv));
        };
        c.OnCallEstablished = [rec](int chan, const std::string& uid, bool priv, bool direct) {
            rec("Established " + std::to_string(chan) + " [" + uid + "] " + b(priv) + b(direct));
        };
        c.OnCallStatus = [rec](int chan, const std::string& text, bool priv, bool direct) {
            rec("Status " + std::to_string(chan) + " " + text + " " + b(priv) + b(direct));
        };
        c.OnPrivateChatInit = [rec](int ui, int chan, const std::string& text) {
            rec("PrivateChatInit " + std::to_string(ui) + " " + std::to_string(chan) + " " + text);
        };
        c.OnPublicChatLine = [rec](const std::string& name, const std::string& text) {
            rec("Line " + name + "|" + text);
        };
        // com is read as exactly one character and str by len, so neither needs a terminating
        // zero.
        c.OnPrivateChatDisplay = [rec](int ui, const char* com, int a1, int a2, const char* str, int len) {
            rec("Display " + std::to_string(ui) + " " + std::string(com, 1) + " " + std::to_string(a1) + " " +
                std::to_string(a2) + " " + std::string(str, static_cast<size_t>(len)) + " " +
                std::to_string(len));
        };
        // Drops the engine calls made while starting, so tests see only calls made after this
        // point.
        dwyco_script::clearLog();
        return c;
    }

    // Calls service at most 20 times, stopping at the first call that returns true.
    void serviceUntilIdle() {
        for (int i = 0; i < 20 && !service(*man_); ++i) {
        }
    }

    // Shared by the window layer and every event handler, in the order they fire.
    std::vector<std::string> log_;
    // What the acceptance handler writes into priv; true keeps an accepted call private.
    bool acceptPrivate_ = true;
};

// ---- Creation ------------------------------------------------------------------------------------

TEST_F(CallManTest, TheCallbacksAreRegisteredInOrderBeforeTheEngineStarts) {
    // Cleared before construction so the registrations made by the constructor and Initialize are
    // in the log.
    dwyco_script::clearLog();
    {
        // Scoped so the manager is destroyed before the check on the global CallMan below.
        TKAV2ConMan m;
        // Constructing the manager sets the global CallMan that the static callbacks use.
        EXPECT_EQ(CallMan, m.CallMan.get());
        // -1 means no conference channel and no public chat yet; a chat line sent then carries id
        // -1.
        EXPECT_EQ(m.CallMan->ConferenceChannel, -1);
        EXPECT_EQ(m.CallMan->PublicChatId, -1);
        ASSERT_TRUE(m.Initialize(true, nullptr));
        std::vector<std::string> names;
        // The filter also matches dwyco_set_call_accept, so the exact list below also shows that
        // Initialize does not push the accept policy.
        for (const auto& name : callNames())
            if (name.find("chat") != std::string::npos || name.find("call_a") != std::string::npos ||
                name == "dwyco_init")
                names.push_back(name);
        // dwyco_init comes last, after all seven registrations, so the engine never starts without
        // them.
        EXPECT_THAT(names,
                    ElementsAre("dwyco_set_private_chat_init_callback", "dwyco_set_public_chat_init_callback",
                                "dwyco_set_private_chat_display_callback",
                                "dwyco_set_public_chat_display_callback",
                                "dwyco_set_call_appearance_callback", "dwyco_set_call_acceptance_callback",
                                "dwyco_set_call_appearance_death_callback", "dwyco_init"));
        // Each setter must be handed its matching static callback, compared through fn.
        const std::vector<std::pair<std::string, std::string>> registered = {
            {"dwyco_set_private_chat_init_callback", fn(cb::PrivateChatInit)},
            {"dwyco_set_public_chat_init_callback", fn(cb::PublicChatInit)},
            {"dwyco_set_private_chat_display_callback", fn(cb::PrivateChatDisplay)},
            {"dwyco_set_public_chat_display_callback", fn(cb::PublicChatDisplay)},
            {"dwyco_set_call_appearance_callback", fn(cb::CallAppearance)},
            {"dwyco_set_call_acceptance_callback", fn(cb::CallAcceptance)},
            {"dwyco_set_call_appearance_death_callback", fn(cb::CallAppearanceDeath)},
        };
        for (const auto& [call, callback] : registered)
            EXPECT_EQ(only(call).arg("cb"), callback) << call;
    }
    // Destroying the manager clears the global, so later callbacks find no manager.
    EXPECT_EQ(CallMan, nullptr) << "the global goes with the manager";
}

// ---- Settings ------------------------------------------------------------------------------------

TEST_F(CallManTest, ChangeSettingsPushesTheCallAcceptPolicy) {
    struct Case {
        const char* what;
        std::function<void(TKAV2Settings&)> set;
        // max_audio, max_audio_recv, max_video, audio_ok, max_video_recv, max_pchat, password,
        // auto_accept, require_password, accept_other, reserved1, reserved2
        std::vector<std::string> args;
    };
    // Worked cases: MaxSimUsers 4 gives max_audio, max_video and max_video_recv of 4, MaxPrivChat
    // 2 gives max_pchat 2, and max_audio_recv stays 500 throughout; AudioDisable zeroes max_audio
    // and audio_ok, NoVideo zeroes max_video.
    const std::vector<Case> cases = {
        {"plain",
         [](TKAV2Settings& s) {
             s.MaxSimUsers = 4;
             s.MaxPrivChat = 2;
         },
         {"4", "500", "4", "1", "4", "2", "", "0", "0", "0", "0", "0"}},
        {"audio disabled",
         [](TKAV2Settings& s) {
             s.MaxSimUsers = 4;
             s.AudioDisable = true;
         },
         {"0", "500", "4", "0", "4", "1", "", "0", "0", "0", "0", "0"}},
        {"no video",
         [](TKAV2Settings& s) {
             s.MaxSimUsers = 6;
             s.NoVideo = true;
         },
         {"6", "500", "0", "1", "6", "1", "", "0", "0", "0", "0", "0"}},
        {"screening with password",
         [](TKAV2Settings& s) {
             s.ScreeningPWon = true;
             s.ScreenPW = "letmein";
             s.AutoAccept = true;
             s.AcceptOther = true;
         },
         {"5", "500", "5", "1", "5", "1", "(set)", "1", "1", "1", "0", "0"}},
        {"password kept back while screening is off",
         [](TKAV2Settings& s) {
             s.ScreeningPWon = false;
             s.ScreenPW = "letmein";
         },
         {"5", "500", "5", "1", "5", "1", "", "0", "0", "0", "0", "0"}},
    };
    const std::vector<std::string> keys = {"max_audio",        "max_audio_recv", "max_video", "audio_ok",
                                           "max_video_recv",   "max_pchat",      "password",  "auto_accept",
                                           "require_password", "accept_other",   "reserved1", "reserved2"};
    TKAV2ConMan& m = make();
    for (const auto& c : cases) {
        // Each case starts from the same base, 5 users and 1 private chat with every switch off,
        // so a case changes only what its set function touches.
        TKAV2Settings& s = *Settings;
        s.MaxSimUsers = 5;
        s.MaxPrivChat = 1;
        s.AudioDisable = s.NoVideo = s.ScreeningPWon = s.AutoAccept = s.AcceptOther = false;
        s.ScreenPW.clear();
        c.set(s);
        dwyco_script::clearLog();
        // The password reaches the engine, read back as "(set)", and require_password is 1 only
        // when ScreeningPWon is on, as the last two cases show.
        m.ChangeSettings(false);
        const auto call = only("dwyco_set_call_accept");
        std::vector<std::string> args;
        for (const auto& k : keys)
            args.push_back(call.arg(k));
        EXPECT_EQ(args, c.args) << c.what;
        // Pushed right after the user data.
        EXPECT_EQ(callNames().at(1), "dwyco_set_call_accept") << c.what;
    }
}

// ---- Placing calls -------------------------------------------------------------------------------

TEST_F(CallManTest, CallsPassTheirArgumentTable) {
    struct Case {
        const char* what;
        std::function<void(TKAV2CallMan&)> place;
        std::string host, uid;
        std::string dcb, dcbArg, ecb, ecbArg, scb;
        std::string sendVideo, audio, privateChat, publicChat, password;
    };
    TKAV2ConMan& m = make();
    TKAV2CallMan& c = *m.CallMan;
    // Conference calls pass the address of ConferenceChannel as both dcb_arg and ecb_arg; private
    // and direct calls pass 0.
    const std::string conf = ptr(&c.ConferenceChannel);
    const std::string privDestroy = fn(cb::PrivateChannelDestroy);
    const std::string pubDestroy = fn(cb::PublicChannelDestroy);
    // From the cases, Call's fourth flag clears send and receive audio and its fifth clears
    // send_video; ids "0" and "30" both become kZeroUid; calls ask for private chat and
    // conferences for public chat; a non-empty password reads "(set)".
    const std::vector<Case> cases = {
        {"call", [](auto& c) { c.Call("10.0.0.1:6780", kUidHex, "pw", false, false); }, "10.0.0.1:6780",
         kUidHex, privDestroy, "0", fn(cb::PrivateCallEstablished), "0", fn(cb::PrivateCallStatus), "1", "1",
         "1", "0", "(set)"},
        {"call upper-case id, no video",
         [](auto& c) { c.Call("h", "010203040506070809FF", "", false, true); }, "h", kUidHex, privDestroy,
         "0", fn(cb::PrivateCallEstablished), "0", fn(cb::PrivateCallStatus), "0", "1", "1", "0", ""},
        {"call user 0, no audio", [](auto& c) { c.Call("h", "0", "", true, false); }, "h", kZeroUid,
         privDestroy, "0", fn(cb::PrivateCallEstablished), "0", fn(cb::PrivateCallStatus), "1", "0", "1", "0",
         ""},
        {"call with a broken id", [](auto& c) { c.Call("h", "30", "", false, false); }, "h", kZeroUid,
         privDestroy, "0", fn(cb::PrivateCallEstablished), "0", fn(cb::PrivateCallStatus), "1", "1", "1", "0",
         ""},
        {"direct call", [](auto& c) { c.DirectCall("192.168.1.9", "pw", true, true); }, "192.168.1.9",
         kZeroUid, privDestroy, "0", fn(cb::DirectCallEstablished), "0", fn(cb::DirectCallStatus), "0", "0",
         "1", "0", "(set)"},
        {"conference", [](auto& c) { c.JoinConference("room:1", kUidHex, false, false); }, "room:1", kUidHex,
         pubDestroy, conf, fn(cb::ConferenceEstablished), conf, fn(cb::ConferenceStatus), "1", "1", "0", "1",
         ""},
        {"conference user 0", [](auto& c) { c.JoinConference("room:1", "0", false, true); }, "room:1",
         kZeroUid, pubDestroy, conf, fn(cb::ConferenceEstablished), conf, fn(cb::ConferenceStatus), "0", "1",
         "0", "1", ""},
    };
    for (const auto& k : cases) {
        dwyco_script::clearLog();
        k.place(c);
        // Every way of placing a call makes exactly one dwyco_connect_all.
        const auto call = only("dwyco_connect_all");
        // count, recv_video and scb_arg are the same in every case, and send_audio and recv_audio
        // always carry the same value.
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"count", "1"},
            {"hosts[0]", k.host},
            {"uids[0]", k.uid},
            {"dcb", k.dcb},
            {"dcb_arg", k.dcbArg},
            {"ecb", k.ecb},
            {"ecb_arg", k.ecbArg},
            {"scb", k.scb},
            {"scb_arg", "0"},
            {"send_video", k.sendVideo},
            {"recv_video", "1"},
            {"send_audio", k.audio},
            {"recv_audio", k.audio},
            {"private_chat", k.privateChat},
            {"public_chat", k.publicChat},
            {"password", k.password},
        };
        for (const auto& [arg, value] : expected)
            EXPECT_EQ(call.arg(arg), value) << k.what << ": " << arg;
    }
}

TEST_F(CallManTest, ACallToTheEchoUserRunsToTheEndThroughTheEvents) {
    // The default world provides the loopback user that answers as Echo.
    dwyco_script::loadDefaultWorld();
    TKAV2CallMan& c = wired();
    for (int i = 0; i < 10 && !service(*man_); ++i) { // the login
    }
    // Cleared after the login so only events of the call are checked.
    log_.clear();
    const std::string echo = dwyco_script::hexText(dwyco_script::loopbackUid());

    c.Call("127.0.0.1:6780", echo, "", false, false);
    serviceUntilIdle();
    // The test expects the echo call on channel 1.
    const int chan = 1;
    const std::string ch = std::to_string(chan);
    // Flags "10": a private call, not a direct one.
    ASSERT_THAT(log_, Contains("Established " + ch + " [" + echo + "] 10"));
    EXPECT_THAT(log_, Contains("Status " + ch + " Connecting... 10"));
    // The caption is first set with a leading space, then to the plain name once the call is
    // accepted; Contains does not check their order.
    EXPECT_THAT(log_, Contains("Caption " + ch + " [ Echo]"));
    EXPECT_THAT(log_, Contains("Acceptance " + ch + " Echo Loopback [" + echo + "] 1"));
    EXPECT_THAT(log_, Contains("Caption " + ch + " [Echo]"));

    log_.clear();
    // Hanging up is expected to give exactly two lines: the window is closed, not as a conference
    // tile, before the channel is reported destroyed as private.
    c.HangupAllCalls();
    serviceUntilIdle();
    EXPECT_THAT(log_, ElementsAre("Close " + ch + " 0", "Destroyed " + ch + " 1"));
}

// ---- Call acceptance -----------------------------------------------------------------------------

TEST_F(CallManTest, AcceptanceSetsTheDestroyCallbackOnlyForAHandler) {
    TKAV2CallMan& c = wired();
    struct Case {
        const char* what;
        bool assigned;
        bool leavePrivate;
        std::string callback; // empty: no call
    };
    const std::vector<Case> cases = {
        {"no handler", false, true, ""},
        {"handler keeps it private", true, true, fn(cb::PrivateChannelDestroy)},
        {"handler makes it public", true, false, fn(cb::PublicChannelDestroy)},
    };
    // Kept so each case can put the recording handler back after a case that removed it.
    const auto handler = c.OnCallAcceptance;
    for (const auto& k : cases) {
        // A null handler means no one chooses private or public for the call.
        c.OnCallAcceptance = k.assigned ? handler : nullptr;
        acceptPrivate_ = k.leavePrivate;
        dwyco_script::clearLog();
        log_.clear();
        // The caption is set before anything else, with or without a handler.
        cb::CallAcceptance(4, "Ann", "Rome", kUid.data(), 10);
        EXPECT_EQ(log_.front(), "Caption 4 [Ann]") << k.what;
        const auto set = dwyco_script::calls("dwyco_set_channel_destroy_callback");
        // With no handler no destroy callback is set and the caption is the only line.
        if (k.callback.empty()) {
            EXPECT_THAT(set, IsEmpty()) << k.what;
            EXPECT_EQ(log_.size(), 1u) << k.what;
            continue;
        }
        ASSERT_EQ(set.size(), 1u) << k.what;
        EXPECT_EQ(set[0].arg("chan_id"), "4");
        // The handler's priv picks the destroy callback: private kept gives PrivateChannelDestroy,
        // cleared gives PublicChannelDestroy.
        EXPECT_EQ(set[0].arg("cb"), k.callback) << k.what;
        EXPECT_EQ(set[0].arg("arg"), "0");
        // The handler sees priv as 1 before it overwrites it.
        EXPECT_EQ(log_.at(1), "Acceptance 4 Ann Rome [" + kUidHex + "] 1") << k.what;
    }
}

TEST_F(CallManTest, UserIdsThatAreNotTenBytesAreHandedOnAsMissing) {
    TKAV2CallMan& c = wired();
    (void)c;
    // Eleven bytes: kUid plus one extra character.
    const std::string eleven = kUid + "x";
    for (int len : {9, 11}) {
        log_.clear();
        const char* uid = len == 9 ? kUid.data() : eleven.data();
        // Lengths 9 and 11 both reach the events as an empty id, for appearance, acceptance and an
        // established call alike.
        cb::CallAppearance(2, "Ann", "Rome", uid, len);
        cb::CallAcceptance(2, "Ann", "Rome", uid, len);
        cb::PrivateCallEstablished(2, nullptr, uid, len);
        EXPECT_THAT(log_, ElementsAre("Appearance Ann Rome 2 []", "Caption 2 [Ann]",
                                      "Acceptance 2 Ann Rome [] 1", "Established 2 [] 10"))
            << len;
    }
    log_.clear();
    // Null name, location and id become empty strings, hence the three spaces before the channel
    // in the line.
    cb::CallAppearance(2, nullptr, nullptr, nullptr, 10);
    EXPECT_THAT(log_, ElementsAre("Appearance   2 []"));
}

// ---- Callbacks and their events ------------------------------------------------------------------

TEST_F(CallManTest, EachCallbackRaisesItsEventAndReturnsTheEnginesValue) {
    TKAV2CallMan& c = wired();
    struct Case {
        const char* what;
        std::function<int()> fire; // the callback's return value, 0 for none
        int result;
        std::vector<std::string> events;
    };
    // Private destroy closes the window and reports priv 1, public reports priv 0; established and
    // status flags read 10 for private, 11 for direct and 00 for conference; a null status text
    // becomes empty.
    const std::vector<Case> cases = {
        {"appearance",
         [] {
             cb::CallAppearance(3, "Ann", "Rome", kUid.data(), 10);
             return 0;
         },
         0,
         {"Appearance Ann Rome 3 [" + kUidHex + "]"}},
        {"appearance death", [] { return cb::CallAppearanceDeath(3); }, 0, {"AppearanceDeath 3"}},
        {"private destroy",
         [] { return cb::PrivateChannelDestroy(0, nullptr); },
         0,
         {"Close 0 0", "Destroyed 0 1"}},
        {"public destroy",
         [] { return cb::PublicChannelDestroy(6, nullptr); },
         0,
         {"Close 6 0", "Destroyed 6 0"}},
        {"direct established",
         [] {
             cb::DirectCallEstablished(5, nullptr, kUid.data(), 10);
             return 0;
         },
         0,
         {"Established 5 [" + kUidHex + "] 11"}},
        {"conference established",
         [] {
             cb::ConferenceEstablished(5, nullptr, kUid.data(), 10);
             return 0;
         },
         0,
         {"Established 5 [" + kUidHex + "] 00"}},
        {"private status",
         [] {
             cb::PrivateCallStatus(5, "Ringing...", 50, nullptr);
             return 0;
         },
         0,
         {"Status 5 Ringing... 10"}},
        {"direct status",
         [] {
             cb::DirectCallStatus(5, "Ringing...", 50, nullptr);
             return 0;
         },
         0,
         {"Status 5 Ringing... 11"}},
        {"conference status",
         [] {
             cb::ConferenceStatus(5, nullptr, 50, nullptr);
             return 0;
         },
         0,
         {"Status 5  00"}},
        {"private chat display",
         [] { return cb::PrivateChatDisplay(8, "k", 1, 2, "hi", 2); },
         1,
         {"Display 8 k 1 2 hi 2"}},
        {"public chat display", [] { return cb::PublicChatDisplay("Bob", "hello"); }, 1, {"Line Bob|hello"}},
    };
    for (const auto& k : cases) {
        log_.clear();
        EXPECT_EQ(k.fire(), k.result) << k.what;
        EXPECT_EQ(log_, k.events) << k.what;
    }

    // In a room the window's tile is freed as well.
    man_->ConferenceMode = true;
    log_.clear();
    cb::PublicChannelDestroy(6, nullptr);
    EXPECT_THAT(log_, ElementsAre("Close 6 1", "Destroyed 6 0"));
    (void)c;
}

TEST_F(CallManTest, PublicChatInitGreetsAndKeepsTheChatId) {
    TKAV2CallMan& c = wired();
    // Before public chat starts the line still goes to the engine, with id -1.
    c.SendChatLine("too early");
    EXPECT_EQ(only("dwyco_line_from_keyboard").arg("id"), "-1");

    // PublicChatInit hands back the id it was given and keeps it as PublicChatId.
    EXPECT_EQ(cb::PublicChatInit(12), 12);
    EXPECT_EQ(c.PublicChatId, 12);
    // The greeting arrives as seven public chat lines from <<SYS>>.
    EXPECT_THAT(log_, ElementsAre("Line <<SYS>>| ==================================",
                                  "Line <<SYS>>| You have entered public chat mode.",
                                  "Line <<SYS>>| ==================================",
                                  "Line <<SYS>>| You can Double-Click a video window",
                                  "Line <<SYS>>| to toggle between 160 x 120 and the ",
                                  "Line <<SYS>>| original sending video size.",
                                  "Line <<SYS>>| =================================="));

    dwyco_script::clearLog();
    c.SendChatLine("hello all");
    const auto line = only("dwyco_line_from_keyboard");
    EXPECT_EQ(line.arg("id"), "12");
    EXPECT_EQ(line.arg("line"), "hello all");
    // len is the byte length of the line: "hello all" is 9.
    EXPECT_EQ(line.arg("len"), "9");
}

TEST_F(CallManTest, PrivateChatInitNamesTheWindow) {
    struct Case {
        int chan, ui;
        const char* text;
        std::string caption;
    };
    // Channel 0 with ui 0 always reads "Preview"; otherwise each "private w/" is cut from the
    // text, leaving its following space, so "private w/ Ann" gives " Ann"; matching is
    // case-sensitive, and null text gives an empty caption.
    const std::vector<Case> cases = {
        {0, 0, "private w/ Ann", "Preview"},
        {0, 0, "", "Preview"},
        {3, 0, "private w/ Ann", " Ann"},
        {0, 7, "private w/ Ann", " Ann"},
        {3, 7, "private w/ Ann and private w/ Bob", " Ann and  Bob"},
        {3, 7, "private w/private w/", ""},
        {3, 7, "Private W/ Ann", "Private W/ Ann"},
        {3, 7, "chat with Ann", "chat with Ann"},
        {3, 7, nullptr, ""},
    };
    TKAV2CallMan& c = wired();
    (void)c;
    for (const auto& k : cases) {
        log_.clear();
        cb::PrivateChatInit(k.chan, k.ui, k.text);
        // Null text is logged as empty in the event line.
        const std::string text = k.text ? k.text : "";
        // The caption is set before the event is raised.
        EXPECT_THAT(log_, ElementsAre("Caption " + std::to_string(k.chan) + " [" + k.caption + "]",
                                      "PrivateChatInit " + std::to_string(k.ui) + " " +
                                          std::to_string(k.chan) + " " + text))
            << text;
    }
}

TEST_F(CallManTest, WithoutVideoWindowsTheEventsStillCome) {
    // Without a window layer no Caption or Close line appears, but each event still fires.
    TKAV2CallMan& c = wired(false);
    (void)c;
    cb::PrivateChatInit(3, 4, "private w/ Ann");
    cb::CallAcceptance(3, "Ann", "Rome", kUid.data(), 10);
    cb::PrivateChannelDestroy(3, nullptr);
    EXPECT_THAT(log_, ElementsAre("PrivateChatInit 4 3 private w/ Ann",
                                  "Acceptance 3 Ann Rome [" + kUidHex + "] 1", "Destroyed 3 1"));

    // A call manager without a connection manager names and closes nothing.
    man_.reset();
    // With the connection manager gone, a call manager built alone still receives the callbacks
    // and raises its events.
    TKAV2CallMan alone;
    std::vector<std::string> lines;
    alone.OnPrivateChatInit = [&](int, int, const std::string& t) { lines.push_back(t); };
    alone.OnChannelDestroyed = [&](int chan, bool) { lines.push_back(std::to_string(chan)); };
    cb::PrivateChatInit(3, 4, "x");
    cb::PublicChannelDestroy(3, nullptr);
    EXPECT_THAT(lines, ElementsAre("x", "3"));
}

TEST_F(CallManTest, NoExceptionReachesTheEngineAndValuesAreStillReturned) {
    TKAV2CallMan& c = wired();
    // Throws for any arguments, so one lambda can stand in for handlers of every signature.
    auto boom = [](auto&&...) { throw std::runtime_error("handler failed"); };
    c.OnPublicChatLine = boom;
    c.OnChannelDestroyed = boom;
    c.OnPrivateChatDisplay = boom;
    c.OnCallAppearanceDeath = boom;
    c.OnCallAcceptance = boom;
    // The greeting's line handler throws, yet the id is returned and kept.
    EXPECT_EQ(cb::PublicChatInit(9), 9);
    EXPECT_EQ(c.PublicChatId, 9);
    EXPECT_EQ(cb::PublicChatDisplay("a", "b"), 1);
    EXPECT_EQ(cb::PrivateChannelDestroy(1, nullptr), 0);
    EXPECT_EQ(cb::PrivateChatDisplay(1, "k", 0, 0, "", 0), 1);
    EXPECT_EQ(cb::CallAppearanceDeath(1), 0);
    // The acceptance handler throws before the destroy callback would be set, so none is set.
    cb::CallAcceptance(1, "a", "b", kUid.data(), 10);
    EXPECT_EQ(countOf("dwyco_set_channel_destroy_callback"), 0u);
    // Each caught exception is reported in the debug output as "EXCEPTION in engine callback"
    // followed by the callback's name.
    EXPECT_THAT(debug_, Contains("EXCEPTION in engine callback public chat init"));
    EXPECT_THAT(debug_, Contains("EXCEPTION in engine callback call acceptance"));
}

TEST_F(CallManTest, AfterTheManagerIsGoneCallbacksReachNothing) {
    TKAV2CallMan& c = wired();
    int lines = 0;
    c.OnPublicChatLine = [&](const std::string&, const std::string&) { ++lines; };
    // Destroying the manager clears the global, so the callbacks below reach no handler.
    man_.reset();
    EXPECT_EQ(CallMan, nullptr);
    // With no manager the callbacks still return their usual values: the chat id, and 0 for a
    // destroy.
    EXPECT_EQ(cb::PublicChatInit(4), 4);
    EXPECT_EQ(cb::PrivateChannelDestroy(4, nullptr), 0);
    EXPECT_EQ(lines, 0);
}

// ---- Answering, ending and chat ------------------------------------------------------------------

TEST_F(CallManTest, AnswersEndingsAndChatSwitchesGoToTheEngine) {
    TKAV2CallMan& c = wired();
    struct Case {
        const char* what;
        std::function<void()> run;
        std::string call;
        std::vector<std::pair<std::string, std::string>> args;
    };
    // The keyboard command passes 'k' as its character code 107; the recipient call passes the hex
    // id with len_uid 10.
    const std::vector<Case> cases = {
        {"accept", [&] { c.AcceptCall(5); }, "dwyco_call_accept", {{"chan_id", "5"}}},
        {"reject", [&] { c.RejectCall(5, false); }, "dwyco_call_reject", {{"chan_id", "5"}, {"block", "0"}}},
        {"reject and block",
         [&] { c.RejectCall(6, true); },
         "dwyco_call_reject",
         {{"chan_id", "6"}, {"block", "1"}}},
        {"hang up", [&] { c.HangupAllCalls(); }, "dwyco_hangup_all_calls", {}},
        {"destroy", [&] { c.DestroyChannel(0); }, "dwyco_destroy_channel", {{"chan_id", "0"}}},
        {"destroy by ui", [&] { c.DestroyByUIId(9); }, "dwyco_destroy_by_ui_id", {{"ui_id", "9"}}},
        {"keyboard",
         [&] { c.CommandFromKeyboard(9, 'k', 3, 4, "ab", 2); },
         "dwyco_command_from_keyboard",
         {{"ui_id", "9"}, {"com", "107"}, {"arg1", "3"}, {"arg2", "4"}, {"str", "ab"}, {"len", "2"}}},
        {"selective on", [&] { c.SetSelectiveChat(true); }, "dwyco_selective_chat_enable", {{"on", "1"}}},
        {"selective off", [&] { c.SetSelectiveChat(false); }, "dwyco_selective_chat_enable", {{"on", "0"}}},
        {"recipient",
         [&] { c.SetSelectiveChatRecipient(kUidHex, true); },
         "dwyco_selective_chat_recipient_enable",
         {{"uid", kUidHex}, {"len_uid", "10"}, {"on", "1"}}},
        {"recipient off",
         [&] { c.SetSelectiveChatRecipient(kUidHex, false); },
         "dwyco_selective_chat_recipient_enable",
         {{"on", "0"}}},
        {"reset recipients",
         [&] { c.ResetSelectiveChatRecipients(); },
         "dwyco_reset_selective_chat_recipients",
         {}},
    };
    for (const auto& k : cases) {
        dwyco_script::clearLog();
        k.run();
        // Each action makes exactly one engine call.
        EXPECT_THAT(callNames(), ElementsAre(k.call)) << k.what;
        const auto call = only(k.call);
        for (const auto& [arg, value] : k.args)
            EXPECT_EQ(call.arg(arg), value) << k.what << ": " << arg;
    }

    dwyco_script::clearLog();
    // "0" and a six-digit id make no engine call at all, unlike Call, which turns such ids into
    // kZeroUid.
    c.SetSelectiveChatRecipient("0", true);
    c.SetSelectiveChatRecipient("010203", true);
    EXPECT_THAT(callNames(), ElementsAre()) << "no engine call without a proper user id";

    // DestroyChannel returns what the engine returns, here the 7 set for that call.
    dwyco_script::setResult("dwyco_destroy_channel", 7);
    EXPECT_EQ(c.DestroyChannel(1), 7);
}

} // namespace
