/*
 * Checks the dwyco_script call log. Each engine call is logged with its arguments decoded: binary
 * uids as hex, callbacks through fn(), pointers through ptr(). Passwords are left out. Callbacks
 * fired inside dwyco_service_channels are logged as callback entries after the service call.
 * Scripted results are covered too: a queued result is used once, ahead of the sticky one set by
 * setResult.
 */
#include "EngineFixture.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;
using ::testing::Not;

using engine_test::EngineFixture;

namespace {

// Only its address matters; the log must name it.
void onRoom(const char*, void*, int, const char*) {}

class EngineCallLogTest : public EngineFixture {};

TEST_F(EngineCallLogTest, CallsAreLoggedWithDecodedArguments) {
    const std::string id("\x01\x02\x03\x04\x05\x06\x07\x08\x09\xff", 10);
    dwyco_pal_add(id.data(), 10);
    dwyco_set_user_data("comment", "nick", "me@example.org", "nick", "Berlin", 0);
    int user = 0;
    dwyco_room_create("lobby", "secret", onRoom, &user);
    dwyco_set_login_password("hunter2", 7);

    const auto pal = dwyco_script::calls("dwyco_pal_add");
    ASSERT_EQ(pal.size(), 1u);
    // The ten uid bytes appear as lowercase hex, two digits each, and the length as decimal text.
    EXPECT_EQ(pal[0].arg("uid"), "0102030405060708"
                                 "09ff");
    EXPECT_EQ(pal[0].arg("len_uid"), "10");
    EXPECT_FALSE(pal[0].isCallback);

    const auto data = dwyco_script::calls("dwyco_set_user_data");
    ASSERT_EQ(data.size(), 1u);
    // text() is the call name followed by name=value pairs in parameter order.
    EXPECT_EQ(data[0].text(), "dwyco_set_user_data(description=comment, handle=nick, email=me@example.org, "
                              "real_name=nick, location=Berlin, reserved=0)");

    const auto room = dwyco_script::calls("dwyco_room_create");
    ASSERT_EQ(room.size(), 1u);
    EXPECT_EQ(room[0].arg("cb"), dwyco_script::fn(onRoom));
    EXPECT_EQ(room[0].arg("arg"), dwyco_script::ptr(&user));

    // Passwords never reach the log.
    for (const auto& c : dwyco_script::calls())
        EXPECT_THAT(c.text(), Not(HasSubstr("secret")));
    // The login password is checked the same way as the room password.
    for (const auto& c : dwyco_script::calls())
        EXPECT_THAT(c.text(), Not(HasSubstr("hunter2")));
}

TEST_F(EngineCallLogTest, FiredCallbacksAreLoggedWithTheirFunctionAndUserArgument) {
    ASSERT_TRUE(dwyco_init());
    dwyco_script::addServer({"Clean Chat #1", "Clean", "g", "10.0.0.1:1", ""});
    int user = 0;
    service(); // login, which enters the first server
    dwyco_room_create("lobby", "", onRoom, &user);
    // Clearing the log leaves only what the second service call produced.
    dwyco_script::clearLog();
    service();

    const auto log = dwyco_script::calls("command");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].isCallback);
    EXPECT_EQ(log[0].arg("fn"), dwyco_script::fn(onRoom));
    EXPECT_EQ(log[0].arg("cmd"), "create_room");
    EXPECT_EQ(log[0].arg("arg"), dwyco_script::ptr(&user));
    // The callback's arguments are logged by name, with success as decimal text.
    EXPECT_EQ(log[0].arg("success"), "1");
    // The service call comes first, the callback inside it after.
    EXPECT_EQ(dwyco_script::calls().front().name, "dwyco_service_channels");
}

TEST_F(EngineCallLogTest, ScriptedResultsQueueAheadOfStickyOnes) {
    dwyco_script::setResult("dwyco_vfw_format", 5);
    dwyco_script::queueResult("dwyco_vfw_format", 9);
    // The queued 9 is used once; the sticky 5 then answers every later call.
    EXPECT_EQ(dwyco_vfw_format(), 9);
    EXPECT_EQ(dwyco_vfw_format(), 5);
    EXPECT_EQ(dwyco_vfw_format(), 5);
    int ui = 3;
    dwyco_script::setOut("dwyco_enable_video_capture_preview", "ui_id", 12);
    dwyco_enable_video_capture_preview(1, &ui);
    // setOut overwrites the out parameter ui_id, replacing the 3 passed in.
    EXPECT_EQ(ui, 12);
}

} // namespace
