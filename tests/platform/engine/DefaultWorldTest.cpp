/*
 * Checks the built-in world that a fresh engine starts with, and what loadDefaultWorld adds after
 * the fixture resets it. This includes servers of general and adult ratings, one camera, a
 * loopback user with a profile and picture, and rooms whose directory, public chat and conference
 * call are traced through roomEvents. The fixture-less first test depends on running before any
 * reset. roomEvents and roomChatId are not reset per test, so each test clears roomEvents itself
 * before the steps it checks.
 */
#include "EngineFixture.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>

using ::testing::HasSubstr;

using engine_test::EngineFixture;

namespace {

// Set by onProfile only when the result is 1.
std::string pictureFile;
std::string profileText;
std::vector<std::string> roomEvents;
// Holds the id from the latest public chat init and is not reset between tests; -1 until one
// fires.
int roomChatId = -1;

// Logs the name in column "001001" of each row. The receiver releases the list.
void onRoomDirectory(DWYCO_LIST list) {
    int n = 0;
    dwyco_list_numelems(list, &n, nullptr);
    for (int i = 0; i < n; ++i) {
        const char* v = nullptr;
        int len = 0, type = 0;
        dwyco_list_get(list, i, "001001", &v, &len, &type);
        roomEvents.push_back("listed " + std::string(v, static_cast<size_t>(len)));
    }
    dwyco_list_release(list);
}
void onRoomCommand(const char* cmd, void*, int success, const char*) {
    roomEvents.push_back(std::string(cmd) + " " + std::to_string(success));
}
int onRoomChatInit(int id) {
    roomChatId = id;
    roomEvents.push_back("room chat");
    return id;
}
int onRoomLine(const char* name, const char* text) {
    roomEvents.push_back(std::string(name) + ":" + text);
    return 1;
}
void onRoomCallStatus(int, const char* text, int, void*) {
    roomEvents.push_back(std::string("status ") + text);
}

// On result 1 it keeps the profile text s2, taken by len2 because it is not terminated, and the
// picture's file name.
void onProfile(int result, const char*, const char*, int, const char* s2, int len2, const char*, int,
               const char* filename, const char*, int, void*) {
    if (result == 1) {
        profileText.assign(s2, static_cast<size_t>(len2));
        pictureFile = filename;
    }
}

// Runs first, before any test resets the engine: a fresh engine knows the default world.
TEST(EngineDefaultWorldStart, AFreshEngineStartsWithTheDefaultWorld) {
    kavio::test::TempHome home;
    DWYCO_LIST servers = nullptr;
    int n = 0;
    ASSERT_TRUE(dwyco_get_server_list(&servers, &n));
    // The built-in world holds at least two servers.
    EXPECT_GE(n, 2);
    dwyco_list_release(servers);
    EXPECT_EQ(dwyco_script::loopbackUid().size(), 10u);
    // After reset the loopback uid is empty, which is the state every fixture test starts from.
    dwyco_script::reset();
    EXPECT_EQ(dwyco_script::loopbackUid(), "") << "tests start from an empty world";
}

class EngineDefaultWorldTest : public EngineFixture {};

TEST_F(EngineDefaultWorldTest, ItHoldsGeneralAndAdultServersRoomsUsersProfilesAndACamera) {
    dwyco_script::loadDefaultWorld();
    DWYCO_LIST servers = nullptr;
    int n = 0;
    dwyco_get_server_list(&servers, &n);
    std::string ratings;
    for (int i = 0; i < n; ++i)
        ratings += text(servers, i, "003");
    dwyco_list_release(servers);
    EXPECT_THAT(ratings, HasSubstr("g"));
    EXPECT_THAT(ratings, HasSubstr("a"));

    DWYCO_LIST drivers = dwyco_get_vfw_drivers();
    EXPECT_EQ(rows(drivers), 1);
    dwyco_list_release(drivers);

    ASSERT_TRUE(dwyco_init());
    const std::string echo = dwyco_script::loopbackUid();
    ASSERT_EQ(dwyco_get_profile(echo.data(), 10, onProfile, nullptr), 1);
    service();
    EXPECT_THAT(profileText, HasSubstr("txtNickName=Echo|"));
    const std::string picture = kavio::test::readFile(pictureFile);
    ASSERT_GE(picture.size(), 2u);
    // The file must start with the two JPEG start-of-image bytes.
    EXPECT_EQ(picture.substr(0, 2), "\xFF\xD8") << "a JPEG picture";
}

TEST_F(EngineDefaultWorldTest, EnteringTheLobbyListsItsMembersOpensItsChatAndTheyTakeTheConferenceCall) {
    dwyco_script::loadDefaultWorld();
    ASSERT_TRUE(dwyco_init());
    dwyco_set_directory_downloaded_callback(onRoomDirectory);
    dwyco_set_public_chat_init_callback(onRoomChatInit);
    dwyco_set_public_chat_display_callback(onRoomLine);
    dwyco_set_user_data("", "Me", "", "", "", 0);
    // Four steps let the login and the first directory delivery complete before the server switch.
    for (int i = 0; i < 4; ++i)
        service();
    ASSERT_TRUE(dwyco_switch_to_server(0));
    for (int i = 0; i < 3; ++i)
        service();
    roomEvents.clear();
    // Room ids are passed in the hex form that hexText produces.
    dwyco_room_enter(dwyco_script::hexText("kavioroom1").c_str(), "", onRoomCommand, nullptr);
    for (int i = 0; i < 3; ++i)
        service();
    // Entering succeeds, then the room's public chat opens, and then its member list arrives as a
    // directory.
    EXPECT_EQ(roomEvents,
              (std::vector<std::string>{"enter_room 1", "room chat", "listed Echo", "listed Alice"}));

    // A line before anyone joined comes back as one's own.
    roomEvents.clear();
    const int id = roomChatId;
    EXPECT_EQ(dwyco_line_from_keyboard(id, "hi", 2), 1);
    service();
    EXPECT_EQ(roomEvents, (std::vector<std::string>{"Me:hi"}));

    // Alice is no loopback user, yet in the room she takes its conference call.
    roomEvents.clear();
    const std::string alice = dwyco_script::uidFromHex("6b6176696f616c696365");
    const char* hosts[] = {"127.0.0.1"};
    const char* uids[] = {alice.data()};
    // Null destroy and established callbacks are passed, and only the status callback is set; the
    // final 1 makes this a room call.
    dwyco_connect_all(hosts, uids, 1, nullptr, nullptr, nullptr, nullptr, onRoomCallStatus, nullptr, 0, 0, 0,
                      0, 0, 1, "");
    for (int i = 0; i < 4; ++i)
        service();
    EXPECT_EQ(roomEvents.back(), "<<SYS>>: Alice connected to you");

    // Leaving the server ends the room: no room chat, the whole directory again.
    dwyco_disconnect_server();
    // Once the server is left the room's chat id is no longer valid, so typing into it returns 0.
    EXPECT_EQ(dwyco_line_from_keyboard(id, "gone", 4), 0);
}

TEST_F(EngineDefaultWorldTest, EnteringAnotherRoomOpensItsOwnChatAndEnteringTheSameOneAgainKeepsIt) {
    dwyco_script::loadDefaultWorld();
    ASSERT_TRUE(dwyco_init());
    dwyco_set_directory_downloaded_callback(onRoomDirectory);
    dwyco_set_public_chat_init_callback(onRoomChatInit);
    dwyco_set_public_chat_display_callback(onRoomLine);
    for (int i = 0; i < 4; ++i)
        service();
    // Each entry clears roomEvents and runs three steps, so the expected list covers only that one
    // entry.
    const auto enter = [](const char* room) {
        roomEvents.clear();
        dwyco_room_enter(dwyco_script::hexText(room).c_str(), "", onRoomCommand, nullptr);
        for (int i = 0; i < 3; ++i)
            service();
    };
    enter("kavioroom1");
    const int lobbyChat = roomChatId;
    enter("kavioroom1");
    // Re-entering the same room succeeds and lists its members again, but opens no new chat, so
    // roomChatId keeps the lobby's id.
    EXPECT_EQ(roomEvents, (std::vector<std::string>{"enter_room 1", "listed Echo", "listed Alice"}));
    EXPECT_EQ(dwyco_line_from_keyboard(lobbyChat, "still", 5), 1);
    service();

    enter("kavioroom2");
    // Another room opens a new chat with a different id. The lobby's chat ends at the same time.
    EXPECT_EQ(roomEvents, (std::vector<std::string>{"enter_room 1", "room chat", "listed Echo"}));
    EXPECT_NE(roomChatId, lobbyChat);
    EXPECT_EQ(dwyco_line_from_keyboard(lobbyChat, "old", 3), 0) << "the Lobby's chat ended";
    EXPECT_EQ(dwyco_line_from_keyboard(roomChatId, "new", 3), 1);
}

} // namespace
