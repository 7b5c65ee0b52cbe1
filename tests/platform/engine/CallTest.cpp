/*
 * Drives outgoing, incoming and room calls through the scripted engine and records each callback
 * as a string in the shared events vector, so a test can compare the exact order in which things
 * fired. The fixture loads the default world, sets the frame interval to zero and registers the
 * display, chat, acceptance and appearance callbacks before dwyco_init, then runs one service step
 * to log in. call() dials one uid at the local host with the context pointers 11 (destroy), 22
 * (established) and 33 (status). The callbacks print these pointers, so each expected string shows
 * which context reached which callback. Tests then advance the engine with steps() and check
 * events, frame rows and return codes.
 */
#include "EngineFixture.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>

using ::testing::IsEmpty;

using engine_test::EngineFixture;

namespace {

// Cleared in SetUp; each entry is "kind:" followed by the fields its callback prints, joined by
// colons.
std::vector<std::string> events;
// Set by the display and private-chat init callbacks, and -1 until one fires; onFrame checks every
// frame against videoUi, and the chat test sends keys to chatUi.
int videoUi = -1, chatUi = -1;
int frames = 0;
std::string firstRow, lastRow; // of the last frame, as handed over

// The context pointer is printed as an integer, so a status from call() reads, for example,
// "status:3:Connecting...:33".
void onStatus(int chan, const char* text, int, void* arg) {
    events.push_back("status:" + std::to_string(chan) + ":" + text + ":" +
                     std::to_string(reinterpret_cast<intptr_t>(arg)));
}
// The uid is built from exactly len bytes because it is raw binary with no terminator; a 10-byte
// uid gives a 10-byte last field.
void onEstablished(int chan, void* arg, const char* uid, int len) {
    events.push_back("established:" + std::to_string(chan) + ":" +
                     std::to_string(reinterpret_cast<intptr_t>(arg)) + ":" +
                     std::string(uid, static_cast<size_t>(len)));
}
int onDestroy(int chan, void* arg) {
    events.push_back("destroy:" + std::to_string(chan) + ":" +
                     std::to_string(reinterpret_cast<intptr_t>(arg)));
    return 0;
}
void onDisplayInit(int chan, int ui) {
    videoUi = ui;
    events.push_back("display_init:" + std::to_string(chan));
}
void onPrivateChatInit(int chan, int ui, const char* text) {
    chatUi = ui;
    events.push_back("private_chat:" + std::to_string(chan) + ":" + text);
}
// Only the name and the trailing length are logged; the calls in these tests expect that length to
// be 10.
void onAcceptance(int chan, const char* name, const char*, const char*, int len) {
    events.push_back("acceptance:" + std::to_string(chan) + ":" + name + ":" + std::to_string(len));
}
// These ASSERTs return from onFrame itself, so a frame of the wrong size or ui is counted as a
// failure and does not increment frames or overwrite the rows.
void onFrame(int ui, void* pixels, int cols, int rows, int depth) {
    ASSERT_EQ(ui, videoUi);
    ASSERT_EQ(cols, 160);
    ASSERT_EQ(rows, 120);
    ASSERT_EQ(depth, 3);
    const auto* p = static_cast<const char*>(pixels);
    // At 160 columns and depth 3 the stride is 480 bytes, so the last row starts at 480 * 119 =
    // 57120.
    const size_t stride = static_cast<size_t>(cols) * depth;
    firstRow.assign(p, stride);
    lastRow.assign(p + stride * (rows - 1), stride);
    ++frames;
}
// Logs the ui, the command character and arg1 as a number, so key 'x' shows as 120; returns 1 to
// the engine.
int onChatDisplay(int ui, const char* com, int arg1, int, const char*, int) {
    events.push_back("chat_display:" + std::to_string(ui) + ":" + com + ":" + std::to_string(arg1));
    return 1;
}
// Returns the id it was given back to the engine.
int onPublicInit(int ui) {
    events.push_back("public_init:" + std::to_string(ui));
    return ui;
}
int onPublicLine(const char* name, const char* text) {
    events.push_back(std::string("line:") + name + ":" + text);
    return 1;
}
void onAppearance(int chan, const char* name, const char*, const char*, int) {
    events.push_back("appearance:" + std::to_string(chan) + ":" + name);
}

// B,G,R of a pixel of a row.
std::string pixel(const std::string& row, int x) {
    // Each byte is cast to unsigned char so that 255 prints as "255" and not as a negative value;
    // pixel x starts at byte 3 * x, so x = 80 reads bytes 240 to 242, and the row must hold at
    // least 3 * (x + 1) bytes.
    const auto b = static_cast<unsigned char>(row[static_cast<size_t>(x) * 3]);
    const auto g = static_cast<unsigned char>(row[static_cast<size_t>(x) * 3 + 1]);
    const auto r = static_cast<unsigned char>(row[static_cast<size_t>(x) * 3 + 2]);
    return std::to_string(b) + "," + std::to_string(g) + "," + std::to_string(r);
}

class EngineCallTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Shared state is reset here because the globals outlive each test; this must happen
        // before dwyco_init, whose login step could otherwise record into the previous test's
        // leftovers.
        events.clear();
        videoUi = chatUi = -1;
        frames = 0;
        dwyco_script::loadDefaultWorld();
        dwyco_script::setFrameInterval(0);
        // Callbacks are registered before dwyco_init so that nothing fired by the login service
        // step is missed.
        dwyco_set_video_display_init_callback(onDisplayInit);
        dwyco_set_video_display_callback(onFrame);
        dwyco_set_private_chat_init_callback(onPrivateChatInit);
        dwyco_set_private_chat_display_callback(onChatDisplay);
        dwyco_set_call_acceptance_callback(onAcceptance);
        dwyco_set_call_appearance_callback(onAppearance);
        ASSERT_TRUE(dwyco_init());
        service(); // logs in
    }

    // hosts and uids are one-element arrays matched by the count 1, and uid.data() points into the
    // caller's string, which must stay alive for the call; the room test passes the flags as
    // 0,0,0,0,0,1 instead of 1,1,1,1,1,0.
    int call(const std::string& uid, const char* password = "") {
        const char* hosts[] = {"127.0.0.1"};
        const char* uids[] = {uid.data()};
        return dwyco_connect_all(hosts, uids, 1, onDestroy, reinterpret_cast<void*>(11), onEstablished,
                                 reinterpret_cast<void*>(22), onStatus, reinterpret_cast<void*>(33), 1, 1, 1,
                                 1, 1, 0, password);
    }
    // Callbacks fire only inside service steps, so steps(n) is how a test lets n rounds of queued
    // work run.
    void steps(int n) {
        for (int i = 0; i < n; ++i)
            service();
    }
};

TEST_F(EngineCallTest, LoopbackUserAnswersWithTestPatternVideoBottomLineFirst) {
    const std::string echo = dwyco_script::loopbackUid();
    ASSERT_EQ(echo.size(), 10u);
    // dwyco_connect_all returns the new channel number, which must be positive; that number
    // appears in every expected event.
    const int chan = call(echo);
    ASSERT_GT(chan, 0);
    EXPECT_THAT(events, IsEmpty()) << "nothing fires inside the call";
    // Three steps take the call through connecting, ringing and establishing, up to the opening of
    // video and private chat.
    steps(3);
    const std::string c = std::to_string(chan);
    EXPECT_EQ(events, (std::vector<std::string>{
                          "status:" + c + ":Connecting...:33", "status:" + c + ":Ringing...:33",
                          "established:" + c + ":22:" + echo, "display_init:" + c,
                          "private_chat:" + c + ":private w/ Echo", "acceptance:" + c + ":Echo:10"}));
    int pending = 0;
    // The out value reports queued work; a running video stream keeps it above zero.
    dwyco_service_channels(&pending);
    EXPECT_GT(pending, 0) << "a running stream is pending work";
    ASSERT_GE(frames, 1);
    // The picture's top line (the last row handed over) is the red band; its bottom line (the
    // first row) is not red but starts in the blue band.
    EXPECT_EQ(pixel(lastRow, 80), "0,0,255");
    // The bytes are in B,G,R order, so "255,0,0" is pure blue.
    EXPECT_EQ(pixel(firstRow, 0), "255,0,0");
    EXPECT_NE(pixel(firstRow, 80), "0,0,255");

    events.clear();
    // Ending by video ui id returns 1. The destroy callback still waits for a service step and
    // then carries context 11 from call().
    EXPECT_EQ(dwyco_destroy_by_ui_id(videoUi), 1);
    const int before = frames;
    steps(2);
    EXPECT_EQ(frames, before) << "no frame after the channel ended";
    EXPECT_EQ(events, (std::vector<std::string>{"destroy:" + c + ":11"}));
    // The channel is already gone, so destroying it by number returns 0.
    EXPECT_EQ(dwyco_destroy_channel(chan), 0);
}

TEST_F(EngineCallTest, LoopbackEchoesPrivateChatKeystrokes) {
    call(dwyco_script::loopbackUid());
    steps(3);
    ASSERT_GE(chatUi, 0);
    events.clear();
    // A keystroke is accepted (returns 1) but only queued; the echo reaches onChatDisplay on the
    // next service step.
    EXPECT_EQ(dwyco_command_from_keyboard(chatUi, 'k', 'x', 0, nullptr, 0), 1);
    EXPECT_THAT(events, IsEmpty());
    service();
    EXPECT_EQ(events, (std::vector<std::string>{"chat_display:" + std::to_string(chatUi) + ":k:120"}));
    // A ui id that names no chat returns 0.
    EXPECT_EQ(dwyco_command_from_keyboard(9999, 'k', 'x', 0, nullptr, 0), 0);
}

// Three unreachable calls: an offline user, a uid built with uid('\x77') that was never added to
// the directory, and a password-guarded user called with the wrong password. Each one is expected
// to log the connecting status, then its failure status, then the destroy callback with context
// 11.
TEST_F(EngineCallTest, UnreachableCallsEndWithAStatusThenTheDestroyCallback) {
    struct Case {
        std::string uid;
        std::string password;
        std::string status;
    };
    // This user is added with the password "letmein" so that the third case, which sends "wrong",
    // fails on the password and not because the user is unknown.
    dwyco_script::DirectoryUser guarded;
    guarded.uid = uid('\x42');
    guarded.name = "Guarded";
    guarded.password = "letmein";
    dwyco_script::addDirectoryUser(guarded);
    const std::string bob = dwyco_script::uidFromHex("6b6176696f626f623030"); // offline
    for (const Case& k : {Case{bob, "", "Unable to connect: the user is not online"},
                          Case{uid('\x77'), "", "Unable to connect: the user is not online"},
                          Case{guarded.uid, "wrong", "incorrect password"}}) {
        events.clear();
        // The channel number returned by call() is taken as a string, so each case checks its own
        // channel.
        const std::string c = std::to_string(call(k.uid, k.password.c_str()));
        steps(3);
        EXPECT_EQ(events,
                  (std::vector<std::string>{"status:" + c + ":Connecting...:33",
                                            "status:" + c + ":" + k.status + ":33", "destroy:" + c + ":11"}))
            << k.status;
    }
}

TEST_F(EngineCallTest, IncomingCallsAreAcceptedOrRejected) {
    // The script queues two incoming calls on channels 5 and 6; their appearances fire in queue
    // order on the next step.
    dwyco_script::incomingCall(5, "Alice", "Berlin", dwyco_script::uidFromHex("6b6176696f616c696365"));
    dwyco_script::incomingCall(6, "Carol", "Ottawa", dwyco_script::uidFromHex("6b6176696f6361726f6c"));
    service();
    EXPECT_EQ(events, (std::vector<std::string>{"appearance:5:Alice", "appearance:6:Carol"}));
    events.clear();
    // Reject and accept return 1 only for a call that is still waiting, so a rejected or already
    // accepted call gives 0 afterwards.
    EXPECT_EQ(dwyco_call_reject(6, 0), 1);
    EXPECT_EQ(dwyco_call_accept(6), 0) << "a rejected call is gone";
    EXPECT_EQ(dwyco_call_accept(5), 1);
    EXPECT_EQ(dwyco_call_accept(5), 0) << "answered once";
    EXPECT_THAT(events, IsEmpty());
    service();
    EXPECT_EQ(events, (std::vector<std::string>{"display_init:5", "private_chat:5:private w/ Alice",
                                                "acceptance:5:Alice:10"}));
    // Replaces the channel's destroy callback after accepting, so the hangup below reports the new
    // context 44.
    dwyco_set_channel_destroy_callback(5, onDestroy, reinterpret_cast<void*>(44));
    events.clear();
    dwyco_hangup_all_calls();
    service();
    EXPECT_EQ(events, (std::vector<std::string>{"destroy:5:44"}));
}

// The final 1 in dwyco_connect_all, with the other flags 0, makes this a room call whose public
// chat the loopback user joins. With null contexts the destroy event prints 0. The user data name
// "Me" is the name under which one's own lines come back.
TEST_F(EngineCallTest, RoomChannelsRunOnePublicChatThatTheLoopbackUserAnswers) {
    dwyco_set_public_chat_init_callback(onPublicInit);
    dwyco_set_public_chat_display_callback(onPublicLine);
    dwyco_set_user_data("", "Me", "", "", "", 0);
    const std::string echo = dwyco_script::loopbackUid();
    const char* hosts[] = {"127.0.0.1"};
    const char* uids[] = {echo.data()};
    const int chan = dwyco_connect_all(hosts, uids, 1, onDestroy, nullptr, onEstablished, nullptr, onStatus,
                                       nullptr, 0, 0, 0, 0, 0, 1, "");
    steps(3);
    ASSERT_GE(events.size(), 3u);
    // The public chat init is expected three events before the end, with the loopback user's
    // connect line last.
    const std::string init = events[events.size() - 3];
    ASSERT_EQ(init.rfind("public_init:", 0), 0u);
    EXPECT_EQ(events.back(), "line:<<SYS>>: Echo connected to you");
    // The chat id is parsed from after the 12 characters of "public_init:".
    const int id = std::stoi(init.substr(12));

    events.clear();
    // Typing into the chat returns 1 for its id and 0 for an id that names no chat.
    EXPECT_EQ(dwyco_line_from_keyboard(id, "hello", 5), 1);
    EXPECT_EQ(dwyco_line_from_keyboard(id + 100, "lost", 4), 0);
    service();
    // One's own line is shown first under "Me", then the loopback user echoes it.
    EXPECT_EQ(events, (std::vector<std::string>{"line:Me:hello", "line:Echo:hello"}));

    // Private lines go only to the marked users.
    events.clear();
    // With selective chat on and no user marked, a line is shown only as one's own and is not
    // echoed.
    dwyco_selective_chat_enable(1);
    dwyco_line_from_keyboard(id, "psst", 4);
    service();
    EXPECT_EQ(events, (std::vector<std::string>{"line:Me:psst"}));

    events.clear();
    // Ending the room channel first posts the disconnect system line, then calls destroy with
    // context 0.
    dwyco_destroy_channel(chan);
    service();
    EXPECT_EQ(events, (std::vector<std::string>{"line:<<SYS>>: Echo disconnected from you",
                                                "destroy:" + std::to_string(chan) + ":0"}));
}

} // namespace
