/*
 * Covers login, the server directory, rooms, profiles, pal authorisation and stored pals against
 * scripted servers. Every callback writes into the single Seen record, which SetUp resets along
 * with registering the login and directory callbacks. state() folds the engine's three directory
 * flags into one number. addWorld supplies two servers, one directory user with a camera and host,
 * and that user's profile.
 */
#include "EngineFixture.h"

#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include <gmock/gmock.h>

using ::testing::HasSubstr;

using engine_test::EngineFixture;

namespace {

// events holds the command, login, profile and pal-auth lines. directory holds one row per listed
// entry, with the columns read in onDirectory's order. comments holds each row's "001002" text
// where one exists.
struct Seen {
    std::vector<std::string> events;
    std::vector<std::vector<std::string>> directory; // name, uid hex, camera, profile type
    std::vector<std::string> comments;
};
Seen seen;

void onLogin(const char* text, int result) {
    seen.events.push_back("login " + std::to_string(result) + " " + text);
}

// Rows accumulate across deliveries, so directory counts every row delivered since SetUp, not only
// the latest list.
void onDirectory(DWYCO_LIST list) {
    int rows = 0;
    dwyco_list_numelems(list, &rows, nullptr);
    for (int r = 0; r < rows; ++r) {
        std::vector<std::string> row;
        // Columns are read in this order; the uid column "001004" is stored as hex, and for
        // "001012" the element's type is stored, not its value.
        for (const char* col : {"000", "001001", "001004", "001003001", "001012"}) {
            const char* v = nullptr;
            int len = 0, type = 0;
            // A column a row lacks is skipped, which shortens that row and shifts the later
            // indexes.
            if (dwyco_list_get(list, r, col, &v, &len, &type))
                row.push_back(std::string(col) == "001004"   ? dwyco_script::hexText(std::string(v, len))
                              : std::string(col) == "001012" ? std::to_string(type)
                                                             : std::string(v, len));
        }
        seen.directory.push_back(row);
        const char* comment = nullptr;
        int len = 0, type = 0;
        // Comments are pushed only when present, so comments lines up with directory rows only
        // when every row has one.
        if (dwyco_list_get(list, r, "001002", &comment, &len, &type))
            seen.comments.emplace_back(comment, len);
    }
    dwyco_list_release(list); // the receiver owns it
}

void onCommand(const char* cmd, void*, int success, const char* reason) {
    seen.events.push_back(std::string(cmd) + " " + std::to_string(success) + " " + reason);
}

void onProfile(int result, const char* reason, const char* s1, int, const char* s2, int, const char*, int,
               const char* filename, const char*, int len_uid, void*) {
    seen.events.push_back("profile " + std::to_string(result) + " " + reason + " " + s1 + " " + s2 + " " +
                          std::to_string(len_uid));
    // The picture file is read and then removed, so a test sees its content once; filename must
    // not be null.
    if (*filename) {
        seen.events.push_back("picture " + kavio::test::readFile(filename));
        std::filesystem::remove(filename);
    }
}

void onPalAuth(const char* uid, int len, int kind) {
    seen.events.push_back("palauth " + dwyco_script::hexText(std::string(uid, len)) + " " +
                          std::to_string(kind));
}

class EngineDirectoryTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        seen = {};
        dwyco_set_login_result_callback(onLogin);
        dwyco_set_directory_downloaded_callback(onDirectory);
    }
    // The flags are checked in order starting, online, downloading, giving 0, 1 and 2; 3 means
    // none is set.
    int state() const {
        return dwyco_directory_starting()      ? 0
               : dwyco_directory_online()      ? 1
               : dwyco_directory_downloading() ? 2
                                               : 3;
    }
    void addWorld() {
        dwyco_script::addServer({"Clean Chat #1", "Clean", "g", "10.0.0.1:1", ""});
        dwyco_script::addServer({"Adult #1", "Adult", "a", "10.0.0.2:1", ""});
        dwyco_script::DirectoryUser u;
        // The same uid('\x0a') is used for the user and its profile, so the profile lookup and pal
        // tests find the user.
        u.uid = uid('\x0a');
        u.name = "alice";
        u.camera = 1;
        u.host = "192.0.2.7:6780";
        dwyco_script::addDirectoryUser(u);
        dwyco_script::setProfile(uid('\x0a'), {"a", "Age=30|", "", "JPEGDATA"});
    }
};

TEST_F(EngineDirectoryTest, LoginEntersTheFirstServerAndDeliversItsDirectory) {
    addWorld();
    ASSERT_TRUE(dwyco_init());
    // Before any step the directory is in none of its states.
    EXPECT_EQ(state(), 3);
    std::vector<int> states;
    for (int i = 0; i < 4; ++i) {
        service();
        states.push_back(state());
    }
    // Steps one to four move from starting to downloading and then online, with the single
    // directory delivered along the way.
    EXPECT_EQ(states, (std::vector<int>{0, 2, 1, 1}));
    EXPECT_EQ(seen.events, (std::vector<std::string>{"login 1 Login OK"}));
    ASSERT_EQ(seen.directory.size(), 1u);
    EXPECT_EQ(seen.directory[0], (std::vector<std::string>{"192.0.2.7:6780", "alice",
                                                           dwyco_script::hexText(uid('\x0a')), "1", "2"}));

    const char* ip = nullptr;
    int direct = 0;
    EXPECT_TRUE(dwyco_uid_to_ip(uid('\x0a').data(), 10, &direct, &ip));
    EXPECT_STREQ(ip, "192.0.2.7");
    EXPECT_FALSE(dwyco_uid_to_ip(uid('\x0b').data(), 10, &direct, &ip));
    EXPECT_STREQ(ip, "0.0.0.0");
}

TEST_F(EngineDirectoryTest, FailedLoginReportsTheReasonAndEntersNoServer) {
    addWorld();
    // The next login fails with this reason, so the state stays at 3 after two steps.
    dwyco_script::failNext("dwyco_database_login", "Bad password");
    ASSERT_TRUE(dwyco_init());
    service();
    service();
    EXPECT_EQ(seen.events, (std::vector<std::string>{"login 0 Bad password"}));
    EXPECT_EQ(state(), 3);
    // A manual login after the failure succeeds on the next step.
    EXPECT_TRUE(dwyco_database_login());
    service();
    EXPECT_EQ(seen.events.back(), "login 1 Login OK");
}

TEST_F(EngineDirectoryTest, SwitchDisconnectAndRefresh) {
    addWorld();
    ASSERT_TRUE(dwyco_init());
    for (int i = 0; i < 3; ++i)
        service();
    // Once disconnected, a refresh fails. With two servers (indexes 0 and 1), switching to index 2
    // also fails.
    EXPECT_TRUE(dwyco_disconnect_server());
    EXPECT_EQ(state(), 3);
    EXPECT_FALSE(dwyco_refresh_directory());
    EXPECT_FALSE(dwyco_switch_to_server(2));
    EXPECT_TRUE(dwyco_switch_to_server(1));
    service();
    service();
    EXPECT_EQ(state(), 1);
    EXPECT_TRUE(dwyco_refresh_directory());
    // A refresh sets downloading at once, before any step runs.
    EXPECT_EQ(state(), 2);
    service();
    EXPECT_EQ(seen.directory.size(), 3u);
}

TEST_F(EngineDirectoryTest, RoomsAreCreatedEnteredAndDeletedThroughTheCommandCallback) {
    addWorld();
    ASSERT_TRUE(dwyco_init());
    for (int i = 0; i < 3; ++i)
        service();
    dwyco_room_create("lobby", "pw", onCommand, nullptr);
    dwyco_room_create("lobby", "", onCommand, nullptr);
    dwyco_room_create("open", "", onCommand, nullptr);
    // All three outcomes are queued, so only the login line is present yet.
    EXPECT_TRUE(seen.events.size() == 1u) << "outcomes wait for the service step";
    // The server's list changed: its directory comes again, once, with the new rooms.
    seen.directory.clear();
    seen.comments.clear();
    service();
    service();
    // One delivery holds the user plus two rooms, because the second "lobby" was refused as a
    // duplicate.
    ASSERT_EQ(seen.directory.size(), 1u + 2u);
    // The directory marks a room with a password, so the client asks for it before entering.
    EXPECT_EQ(seen.comments[1], "PW dbl-click to enter");
    EXPECT_EQ(seen.comments[2], "dbl-click to enter");
    const auto& roomRow = seen.directory[1];
    EXPECT_EQ(roomRow[0], "0.0.0.0:0");
    EXPECT_EQ(roomRow[1], "lobby");
    const std::string roomHex = roomRow[2];

    // These five commands are queued and all run in one step, in order. The deleted room can no
    // longer be entered, and failNext forces the last create to fail.
    dwyco_room_enter(roomHex.c_str(), "wrong", onCommand, nullptr);
    dwyco_room_enter(roomHex.c_str(), "pw", onCommand, nullptr);
    dwyco_room_delete(roomHex.c_str(), onCommand, nullptr);
    dwyco_room_enter(roomHex.c_str(), "pw", onCommand, nullptr);
    dwyco_script::failNext("dwyco_room_create", "Server busy");
    dwyco_room_create("other", "", onCommand, nullptr);
    service();
    EXPECT_EQ(seen.events, (std::vector<std::string>{
                               "login 1 Login OK", "create_room 1 ", "create_room 0 Room already exists",
                               "create_room 1 ", "enter_room 0 Wrong password", "enter_room 1 ",
                               "delete_room 1 ", "enter_room 0 No such room", "create_room 0 Server busy"}));
}

TEST_F(EngineDirectoryTest, OnlyTheAccountThatMadeARoomMayDeleteIt) {
    addWorld();
    ASSERT_TRUE(dwyco_init());
    for (int i = 0; i < 3; ++i)
        service();
    const char* me = nullptr;
    int len = 0;
    dwyco_get_my_uid(&me, &len);
    ASSERT_EQ(len, 10);
    dwyco_script::Room servers;
    // A room added with no creator counts as the server's own; "Theirs" is credited to the
    // directory user.
    servers.id = uid('\x51');
    servers.name = "Lobby";
    dwyco_script::addRoom(servers);
    dwyco_script::Room others = servers;
    others.id = uid('\x52');
    others.name = "Theirs";
    others.creator = uid('\x0a');
    dwyco_script::addRoom(others);
    dwyco_room_create("Mine", "", onCommand, nullptr);
    service();
    service();
    ASSERT_FALSE(seen.directory.empty());
    // The hex id of the room just created is read from column 2 of the last delivered row.
    const std::string mine = seen.directory.back()[2];
    ASSERT_EQ(seen.directory.back()[1], "Mine");

    seen = {};
    // Of the three deletes, only the room this account created is expected to succeed.
    for (const std::string& room : {servers.id, others.id, mine})
        dwyco_room_delete(room.c_str(), onCommand, nullptr);
    service();
    service();
    EXPECT_EQ(seen.events, (std::vector<std::string>{"delete_room 0 Only the room's creator may delete it",
                                                     "delete_room 0 Only the room's creator may delete it",
                                                     "delete_room 1 "}));
    // The directory that follows lists the two rooms left.
    std::vector<std::string> names;
    for (const auto& row : seen.directory)
        names.push_back(row[1]);
    EXPECT_EQ(names, (std::vector<std::string>{"alice", "Lobby", "Theirs"}));
}

TEST_F(EngineDirectoryTest, ProfilesArriveThroughTheCallbackAndTheOwnOneIsKept) {
    addWorld();
    ASSERT_TRUE(dwyco_init());
    dwyco_get_profile(uid('\x0a').data(), 10, onProfile, nullptr);
    dwyco_get_profile(uid('\x0b').data(), 10, onProfile, nullptr);
    // A uid length other than 10 is refused at once with false and logs nothing.
    EXPECT_FALSE(dwyco_get_profile(uid('\x0b').data(), 9, onProfile, nullptr));
    service();
    // The known user's profile arrives with an empty reason, its "a" and "Age=30|" texts and its
    // picture. The unknown uid gets result 0 and "no profile".
    EXPECT_EQ(seen.events, (std::vector<std::string>{"login 1 Login OK", "profile 1  a Age=30| 10",
                                                     "picture JPEGDATA", "profile 0 no profile   10"}));

    seen.events.clear();
    kavio::test::TempDir pics;
    kavio::test::writeFile(pics.path() / "me.jpg", "MYPIC");
    const std::string pic = pics.file("me.jpg");
    EXPECT_TRUE(dwyco_set_profile("g", 1, pic.c_str(), static_cast<int>(pic.size()), "", 0, "Name=me|",
                                  onCommand, nullptr));
    service();
    EXPECT_EQ(seen.events, (std::vector<std::string>{"set_profile 1 "}));

    const char* me = nullptr;
    int len = 0;
    dwyco_get_my_uid(&me, &len);
    const std::string myUid(me, static_cast<size_t>(len));
    // Exiting and initialising again checks that one's own profile and picture are kept across
    // restarts.
    dwyco_exit();
    ASSERT_TRUE(dwyco_init());
    seen.events.clear();
    dwyco_get_profile(myUid.data(), 10, onProfile, nullptr);
    service();
    ASSERT_GE(seen.events.size(), 2u);
    // Index 0 is the login line from the new init, so the profile is at 1 and the picture at 2.
    EXPECT_EQ(seen.events[1], "profile 1  g Name=me| 10");
    EXPECT_EQ(seen.events[2], "picture MYPIC");
}

// A named pipe where the picture is read, in the client folder or elsewhere, is refused at once:
// opened as a file, it would wait for a writer that never comes.
TEST_F(EngineDirectoryTest, APipeInPlaceOfTheProfilePictureIsUnreadableAtOnce) {
    ASSERT_TRUE(dwyco_init());
    service();
    kavio::test::TempDir elsewhere;
    // The pipe is tried both in the client folder and in an unrelated directory.
    for (const std::filesystem::path& pipe : {home_.app().path() / "me.jpg", elsewhere.path() / "me.jpg"}) {
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << pipe;
        seen.events.clear();
        // The call itself returns true; the refusal comes as a failed set_profile on the next
        // step, without blocking.
        EXPECT_TRUE(dwyco_set_profile("g", 1, pipe.c_str(), static_cast<int>(pipe.string().size()), "", 0,
                                      "Name=me|", onCommand, nullptr));
        service();
        EXPECT_EQ(seen.events, (std::vector<std::string>{"set_profile 0 picture unreadable"})) << pipe;
    }
}

TEST_F(EngineDirectoryTest, PalAuthorisationRequestsAndAnswers) {
    ASSERT_TRUE(dwyco_init());
    dwyco_set_pal_auth_callback(onPalAuth);
    // A queued request reaches the pal-auth callback with kind 1.
    dwyco_script::palAuthRequest(uid('\x0c'));
    service();
    EXPECT_EQ(seen.events.back(), "palauth " + dwyco_script::hexText(uid('\x0c')) + " 1");

    dwyco_script::palAuthMessage("msg1", uid('\x0c'), 3);
    dwyco_script::palAuthMessage("msg2", uid('\x0d'), 5);
    // A registered message returns the number it was given, and an unknown one returns -1.
    EXPECT_EQ(dwyco_is_special_message("msg2"), 5);
    EXPECT_EQ(dwyco_is_special_message("other"), -1);
    EXPECT_TRUE(dwyco_handle_pal_auth("msg1", 1));
    EXPECT_TRUE(dwyco_handle_pal_auth("msg2", 1));
    EXPECT_FALSE(dwyco_handle_pal_auth("unknown", 1));
    const auto folder = home_.app().path();
    // Handling msg1 appends its uid in hex with CRLF to igrant; msg2 does the same in theygrnt.
    EXPECT_EQ(kavio::test::readFile(folder / "igrant"), dwyco_script::hexText(uid('\x0c')) + "\r\n");
    EXPECT_EQ(kavio::test::readFile(folder / "theygrnt"), dwyco_script::hexText(uid('\x0d')) + "\r\n");
    // Revoking removes the uid from igrant, leaving the file empty.
    EXPECT_TRUE(dwyco_revoke_pal_auth(uid('\x0c').data(), 10));
    EXPECT_EQ(kavio::test::readFile(folder / "igrant"), "");

    EXPECT_TRUE(dwyco_set_pal_auth_state(1, onCommand, nullptr));
    service();
    EXPECT_EQ(seen.events.back(), "set_pal_auth_state 1 ");
    // The new state is written into the client folder's info file.
    EXPECT_THAT(kavio::test::readFile(folder / "info"), HasSubstr("pal_auth=1"));
}

TEST_F(EngineDirectoryTest, PalsAreUsersOnRecordWithTheirStatus) {
    addWorld();
    ASSERT_TRUE(dwyco_init());
    service();
    dwyco_set_refresh_users(0);
    // Adding a pal turns the refresh flag back on after it was cleared.
    dwyco_pal_add(uid('\x0a').data(), 10);
    EXPECT_TRUE(dwyco_get_refresh_users());
    EXPECT_EQ(dwyco_uid_status(uid('\x0a').data(), 10), 1);
    // A user's status follows the script at once, without a service step.
    dwyco_script::setUserStatus(uid('\x0a'), 0);
    EXPECT_EQ(dwyco_uid_status(uid('\x0a').data(), 10), 0);

    EXPECT_TRUE(dwyco_load_users());
    DWYCO_LIST users = nullptr;
    int n = 0;
    ASSERT_TRUE(dwyco_get_user_list(&users, &n));
    ASSERT_EQ(n, 1);
    // Column "001000" holds the raw uid and "001001" the name.
    EXPECT_EQ(text(users, 0, "001000"), uid('\x0a'));
    EXPECT_EQ(text(users, 0, "001001"), "alice");
    dwyco_list_release(users);
    // After deletion the user list is empty.
    EXPECT_TRUE(dwyco_delete_user(uid('\x0a').data(), 10));
    ASSERT_TRUE(dwyco_get_user_list(&users, &n));
    EXPECT_EQ(n, 0);
    dwyco_list_release(users);
}

} // namespace
