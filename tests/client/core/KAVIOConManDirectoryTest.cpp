/*
 * Tests how TKAV2ConMan turns the engine's directory, login, server and room results into its own
 * events. wired() starts a manager and routes each event into events_ as a string, so each test
 * compares the exact order of events. Results reach the manager in two ways. Some tests call the
 * static KAVIOConManCallbacks entry points directly with a scripted list. Others queue the result
 * in the scripted engine, where it is delivered when service() steps the manager. ConManServerTest
 * adds scripted servers and the server events. ConManRoomTest installs RecordingConference, so the
 * video windows' conference mode also lands in events_.
 */
#include "KAVIOConManCallbacks.h"
#include "KAVIOConManFixture.h"
#include "kavioPalMan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using conman_test::ConManFixture;
using dwyco_script::ListBuilder;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ConManDirectoryTest : public ConManFixture {
protected:
    // Each event gets its own string form: "Clear n", the entry fields joined by "|", "Loaded" and
    // "LoginFailed text".
    TKAV2ConMan& wired() {
        TKAV2ConMan& m = started();
        m.OnDirectoryClear = [this](int rows) { events_.push_back("Clear " + std::to_string(rows)); };
        // An entry line is name|location|comment|uid|type|room-or-user, so the expectations below
        // are single strings.
        m.OnDirectoryEntry = [this](const std::string& name, const std::string& location,
                                    const std::string& comment, const std::string& uid, int type, bool room) {
            events_.push_back(name + "|" + location + "|" + comment + "|" + uid + "|" + std::to_string(type) +
                              "|" + (room ? "room" : "user"));
        };
        m.OnDirectoryLoaded = [this](TKAV2ConMan*) { events_.push_back("Loaded"); };
        m.OnLoginFailed = [this](const std::string& text) { events_.push_back("LoginFailed " + text); };
        return m;
    }

    // Hands the rows straight to the static directory callback, bypassing the engine queue and
    // service().
    void deliver(const ListBuilder& rows) {
        KAVIOConManCallbacks::DirectoryDownloaded(dwyco_script::makeList(rows.rows()));
    }

    std::vector<std::string> events_;
};

// A 10-byte user id; kHex is the form in which the directory entries report it.
const std::string kUid(10, '\x11');
const std::string kHex = "11111111111111111111";

// A complete user row; the counts and the profile are given by the case.
ListBuilder& user(ListBuilder& b, const std::string& name, const std::string& uid = kUid) {
    // Builds a row with address, uid, name, location "loc", comment "hi" and "001014" set to "f".
    // The camera, audio and profile ("001012") columns are left to the caller, and a row missing
    // "001012" is skipped.
    return b.row()
        .text("000", "10.0.0.1:6780")
        .data("001004", uid)
        .text("001001", name)
        .text("001010", "loc")
        .text("001002", "hi")
        .text("001014", "f");
}

// The expected types come from these examples: camera alone gives 1, audio or audio-receive alone
// gives 2, camera with audio or audio-receive plus a profile gives 9, and no media columns with a
// profile give 6.
TEST_F(ConManDirectoryTest, EntryTypesFollowCameraAudioAndProfile) {
    struct Case {
        const char* camera;
        const char* audio;
        const char* audioRecv;
        bool profile;
        int type;
    };
    const std::vector<Case> cases = {
        {"0", "0", "0", false, 0},
        {"1", "0", "0", false, 1},
        {"0", "1", "0", false, 2},
        {"1", "1", "0", true, 9},
        {"0", "0", "2", false, 2},
        {"1", "0", "3", true, 9},
        {nullptr, nullptr, nullptr, true, 6},
    };
    // The manager is wired once, and each case is a separate delivery.
    wired();
    for (const auto& c : cases) {
        ListBuilder b;
        user(b, "ann");
        if (c.camera)
            b.text("001003001", c.camera);
        if (c.audio)
            b.text("001003000", c.audio);
        if (c.audioRecv)
            b.text("001003003", c.audioRecv);
        // The profile column is always present, either as "t" or as nil, because a row without it
        // is skipped.
        if (c.profile)
            b.text("001012", "t");
        else
            b.nil("001012");
        events_.clear();
        // Each delivery clears with its row count, reports the entry, then raises Loaded.
        deliver(b);
        EXPECT_THAT(
            events_,
            ElementsAre("Clear 1", "ann|loc|hi|" + kHex + "|" + std::to_string(c.type) + "|user", "Loaded"))
            << (c.camera ? c.camera : "-") << (c.audio ? c.audio : "-") << (c.audioRecv ? c.audioRecv : "-");
    }
}

// Nine rows, of which only two are listed. Skipped are a non-numeric count, an overflowing count,
// a 9-byte and an 11-byte id, a missing profile column, a missing location and the "Hidden" row.
TEST_F(ConManDirectoryTest, BadRowsAreSkippedAndTheRestListed) {
    TKAV2ConMan& m = wired();
    ListBuilder b;
    user(b, "bad number").text("001003001", "1x").nil("001012");
    user(b, "huge number").text("001003000", "99999999999999999999999").nil("001012");
    user(b, "short id", std::string(9, '\x22')).nil("001012");
    user(b, "long id", std::string(11, '\x22')).nil("001012");
    user(b, "no profile column");
    b.row().text("000", "10.0.0.1:6780").data("001004", kUid).text("001001", "no location").nil("001012");
    user(b, "with nul").nil("001012");
    b.row()
        .text("000", "0.0.0.0:0")
        .data("001004", kUid)
        .text("001001", "Lounge")
        .text("001010", "")
        .text("001002", "dbl-click to enter")
        .text("001014", "f")
        .nil("001012");
    b.row()
        .text("000", "0.0.0.0:0")
        .data("001004", kUid)
        .text("001001", "Hidden")
        .text("001010", "")
        .text("001002", "private")
        .text("001014", "f")
        .nil("001012");
    // Texts are taken by their length: a NUL inside a name stays.
    auto rows = b.rows();
    // Row 6, column 2 is the name of the "with nul" row; an explicit length keeps the NUL byte.
    rows[6][2].value = dwyco_script::Value::text(std::string("with\0nul", 8));

    KAVIOConManCallbacks::DirectoryDownloaded(dwyco_script::makeList(rows));

    // Clear carries all 9 rows even though only two entries follow.
    EXPECT_THAT(events_, ElementsAre("Clear 9", std::string("with\0nul", 8) + "|loc|hi|" + kHex + "|0|user",
                                     "Lounge||dbl-click to enter|" + kHex + "|0|room", "Loaded"));
    EXPECT_EQ(m.GetModeratorCount(), 0);
}

TEST_F(ConManDirectoryTest, ModeratorsAreCollectedOncePerUserId) {
    TKAV2ConMan& m = wired();
    for (int i = 0; i < 2; ++i) {
        ListBuilder b;
        user(b, "mod").nil("001012");
        auto rows = b.rows();
        // Column 5 is "001014", which the user row otherwise sets to "f". With "t", the entry type
        // is 10.
        rows[0][5].value = dwyco_script::Value::text("t");
        events_.clear();
        KAVIOConManCallbacks::DirectoryDownloaded(dwyco_script::makeList(rows));
        EXPECT_THAT(events_, ElementsAre("Clear 1", "mod|loc|hi|" + kHex + "|10|user", "Loaded"));
    }
    // The same uid delivered twice is counted once.
    ASSERT_EQ(m.GetModeratorCount(), 1);
    std::string name = "keep", id = "keep";
    // An index past the end leaves the output strings untouched.
    m.GetModerator(1, name, id);
    EXPECT_EQ(name, "keep");
    m.GetModerator(0, name, id);
    EXPECT_EQ(name, "mod");
    EXPECT_EQ(id, kHex);
}

TEST_F(ConManDirectoryTest, OnlyTheFirstLoginFailureIsReportedAndASuccessLogsThePalsIn) {
    Settings->RequiresPalAuth = true;
    TKAV2ConMan& m = wired();
    // Two failures produce one event, while LoginFailures counts both.
    KAVIOConManCallbacks::LoginResult("bad password", 0);
    KAVIOConManCallbacks::LoginResult("bad password again", 0);
    EXPECT_THAT(events_, ElementsAre("LoginFailed bad password"));
    EXPECT_EQ(m.LoginFailures, 2);
    EXPECT_FALSE(m.PalMan->LoggedIn);
    // The log line shows the status code before the text.
    EXPECT_EQ(debug_.front(), "Login Status Callback Called: 0 bad password");

    dwyco_script::clearLog();
    // A result of 1 logs the pal manager in, registers the pal authorization callback once and
    // sends required=1, because RequiresPalAuth is set.
    KAVIOConManCallbacks::LoginResult("ok", 1);
    EXPECT_TRUE(m.PalMan->LoggedIn);
    EXPECT_TRUE(m.PalMan->RequirePalAuthorization());
    EXPECT_EQ(countOf("dwyco_set_pal_auth_callback"), 1u);
    EXPECT_EQ(only("dwyco_set_pal_auth_state").arg("required"), "1");

    events_.clear();
    // A result of 2 raises no event and does not log the pals out.
    KAVIOConManCallbacks::LoginResult("other", 2);
    EXPECT_THAT(events_, IsEmpty());
    EXPECT_TRUE(m.PalMan->LoggedIn);
}

TEST_F(ConManDirectoryTest, TheEnginesOwnDirectoryReachesTheEvents) {
    wired();
    // The entry is queued in the scripted engine and delivered when the manager is serviced. The
    // numeric camera column 1 gives type 1.
    dwyco_script::directoryDownloaded(dwyco_script::ListBuilder()
                                          .row()
                                          .text("000", "10.0.0.2:6780")
                                          .data("001004", kUid)
                                          .text("001001", "zed")
                                          .text("001010", "far")
                                          .text("001002", "yo")
                                          .text("001014", "f")
                                          .number("001003001", 1)
                                          .nil("001012")
                                          .rows());
    service(*man_);
    EXPECT_THAT(events_, ElementsAre("Clear 1", "zed|far|yo|" + kHex + "|1|user", "Loaded"));
}

// ---- Login, servers and rooms -----------------------------------------------------------------

TEST_F(ConManDirectoryTest, ANewLoginReportsItsFirstFailureAgain) {
    Settings->ServerPassword = "s3cret";
    TKAV2ConMan& m = wired();
    KAVIOConManCallbacks::LoginResult("bad", 0);
    KAVIOConManCallbacks::LoginResult("bad", 0);
    EXPECT_THAT(events_, ElementsAre("LoginFailed bad"));

    dwyco_script::clearLog();
    dwyco_script::failNext("dwyco_database_login", "Wrong password");
    // DatabaseLogin resets LoginFailures to 0 and returns 1 even though the engine will fail this
    // login; the failure arrives later through service().
    EXPECT_EQ(m.DatabaseLogin(), 1);
    EXPECT_EQ(m.LoginFailures, 0);
    EXPECT_THAT(callNames(), ElementsAre("dwyco_set_login_password", "dwyco_database_login"));
    // The password is sent with its length, 6 for "s3cret".
    EXPECT_EQ(only("dwyco_set_login_password").arg("len_password"), "6");
    for (int i = 0; i < 3; ++i)
        service(m);
    KAVIOConManCallbacks::LoginResult("bad", 0);
    // After the reset, the queued failure is reported again as a first failure, and the next "bad"
    // is only counted.
    EXPECT_THAT(events_, ElementsAre("LoginFailed bad", "LoginFailed Wrong password"));
    EXPECT_EQ(m.LoginFailures, 2);
}

class ConManServerTest : public ConManDirectoryTest {
protected:
    // Six servers: each rating appears more than once, and "Twin" appears under both "g" and "a".
    TKAV2ConMan& withServers() {
        const std::vector<std::vector<std::string>> servers = {
            {"General", "General Chat", "g"},  {"Adult", "Adult Chat", "a"},
            {"Clean Chat #1", "Clean 1", "g"}, {"Clean Chat #2", "Clean 2", "a"},
            {"Twin", "Twin G", "g"},           {"Twin", "Twin A", "a"}};
        for (const auto& fields : servers) {
            dwyco_script::Server server;
            server.name = fields[0];
            server.caption = fields[1];
            server.rating = fields[2];
            // The description is "about <name>", as the verbose switch log shows.
            server.description = "about " + fields[0];
            dwyco_script::addServer(server);
        }
        TKAV2ConMan& m = wired();
        m.OnServerListClear = [this](TKAV2ConMan* sender) {
            // Records whether the clear event carried the manager or a null sender.
            events_.push_back(std::string("ServerListClear ") + (sender ? "manager" : "nil"));
        };
        m.OnServerEntry = [this](const std::string& caption, const std::string& name, bool flag) {
            events_.push_back(caption + "|" + name + "|" + (flag ? "1" : "0"));
        };
        m.OnServerListDone = [this](TKAV2ConMan*) { events_.push_back("ServerListDone"); };
        m.OnFetchingDirectory = [this](TKAV2ConMan*) { events_.push_back("Fetching"); };
        m.OnDirectoryStatus = [this](const std::string& text) { events_.push_back("Status " + text); };
        return m;
    }
};

TEST_F(ConManServerTest, TheServerListStartsWithTheOtherRatingsHeader) {
    TKAV2ConMan& m = withServers();
    // The list starts with a header entry for the other rating: flag 1 when AdultRating is on, 0
    // when it is off. Then every server follows in order, with flag 1 for rating "a".
    for (bool adult : {false, true}) {
        m.AdultRating = adult;
        events_.clear();
        m.GetServerList();
        EXPECT_THAT(events_, ElementsAre("ServerListClear nil", "Clear 0",
                                         adult ? "No Sex Clean Chat|Click to Switch|1"
                                               : "Adult Rated Servers|Click to Switch|0",
                                         "General Chat|General|0", "Adult Chat|Adult|1",
                                         "Clean 1|Clean Chat #1|0", "Clean 2|Clean Chat #2|1",
                                         "Twin G|Twin|0", "Twin A|Twin|1", "ServerListDone"));
    }
    // The debug log counts the servers and writes each one as caption, name and rating.
    EXPECT_THAT(debug_, Contains("  Get Servers Returned: 6 Servers"));
    EXPECT_THAT(debug_, Contains("General Chat General g"));
}

TEST_F(ConManServerTest, ServerRowsWithoutAnAddressAreLeftOutAndMissingTextsAreEmpty) {
    TKAV2ConMan& m = withServers();
    // Replaces the engine's server list. The row without "000" is dropped. The other rows keep
    // empty texts where columns are missing, and "003" "a" sets the flag.
    dwyco_script::setOutList("dwyco_get_server_list", "list_out",
                             ListBuilder()
                                 .row()
                                 .text("004", "No address")
                                 .text("005", "x")
                                 .row()
                                 .text("000", "10.0.0.9:1")
                                 .row()
                                 .text("000", "10.0.0.9:2")
                                 .text("003", "a")
                                 .text("004", "Bare")
                                 .rows());
    m.GetServerList();
    EXPECT_THAT(events_,
                ElementsAre("ServerListClear nil", "Clear 0", "Adult Rated Servers|Click to Switch|0", "||0",
                            "|Bare|1", "ServerListDone"));
}

TEST_F(ConManServerTest, SwitchingEntersOnlyServersOfTheChosenRating) {
    struct Case {
        const char* name;
        bool adult;
        int index; // -1: no switch
    };
    // General and Adult switch only under their own rating, Twin takes the index of the matching
    // rating, the Clean Chat servers switch under either rating, and an unknown name never
    // switches. The index is the position in the server list.
    const std::vector<Case> cases = {
        {"General", false, 0}, {"General", true, -1},      {"Adult", false, -1},
        {"Adult", true, 1},    {"Clean Chat #1", true, 2}, {"Clean Chat #2", false, 3},
        {"Twin", false, 4},    {"Twin", true, 5},          {"Nowhere", false, -1},
    };
    TKAV2ConMan& m = withServers();
    for (const auto& c : cases) {
        m.AdultRating = c.adult;
        m.ConferenceMode = true;
        events_.clear();
        debug_.clear();
        dwyco_script::clearLog();
        m.SwitchToServer(c.name);
        const std::string label = std::string(c.name) + (c.adult ? " adult" : " general");
        // Every switch, found or not, leaves conference mode and disconnects first.
        EXPECT_FALSE(m.ConferenceMode) << label;
        EXPECT_EQ(callNames().front(), "dwyco_disconnect_server") << label;
        if (c.index >= 0) {
            EXPECT_THAT(events_, ElementsAre("Fetching")) << label;
            EXPECT_EQ(only("dwyco_switch_to_server").arg("index"), std::to_string(c.index)) << label;
        } else {
            EXPECT_THAT(events_, IsEmpty()) << label;
            EXPECT_EQ(countOf("dwyco_switch_to_server"), 0u) << label;
            EXPECT_THAT(debug_, Contains("  ERROR: Server NOT FOUND In Switch to server.")) << label;
        }
        EXPECT_EQ(debug_.back(), "Switch To Server Finished.") << label;
    }
}

TEST_F(ConManServerTest, ASwitchRaisesEachDirectoryStateOnceAndDeliversTheDirectory) {
    dwyco_script::DirectoryUser ann;
    ann.uid = kUid;
    ann.name = "ann";
    ann.location = "here";
    ann.comment = "hi";
    dwyco_script::addDirectoryUser(ann);
    TKAV2ConMan& m = withServers();
    // Verbose mode writes each server's description to the log.
    m.DebugVerbose = true;
    m.SwitchToServer("Clean Chat #1");
    EXPECT_THAT(debug_, Contains("  General about General"));
    // Six steps are enough for the fetch, download, directory delivery and online states to be
    // raised.
    for (int i = 0; i < 6; ++i)
        service(m);
    // The directory arrives inside the engine step, before the state is polled.
    EXPECT_THAT(events_, ElementsAre("Fetching", "Status Downloading...", "Clear 1",
                                     "ann|here|hi|" + kHex + "|0|user", "Loaded", "Status Online!"));
    EXPECT_TRUE(m.DirectoryReady);

    events_.clear();
    // The Offline status appears only after servicing, not at the call.
    m.ServerDisconnect();
    service(m);
    service(m);
    EXPECT_THAT(events_, ElementsAre("Status Offline"));
    EXPECT_THAT(debug_, Contains("ConMan.ServerDisconnect Finished."));
}

TEST_F(ConManServerTest, RefreshAndSortGoToTheEngine) {
    TKAV2ConMan& m = withServers();
    std::vector<std::string> status;
    m.OnStatusText = [&](const std::string& text) { status.push_back(text); };
    EXPECT_EQ(m.RefreshDirectory(), 1);
    // A scripted failure makes RefreshDirectory return 0. The status text is shown in both cases.
    dwyco_script::failNext("dwyco_refresh_directory", "busy");
    EXPECT_EQ(m.RefreshDirectory(), 0);
    EXPECT_THAT(status, ElementsAre("Refreshing Directory...", "Refreshing Directory..."));
    EXPECT_THAT(debug_, Contains("Calling dwyco_refresh_directory"));

    dwyco_script::clearLog();
    // Five requests produce only three engine calls, with columns 0, 2 and 1 in that order.
    for (int column : {0, 1, 2, 3, -1})
        m.SetDirectorySortColumn(column);
    std::vector<std::string> sent;
    for (const auto& c : dwyco_script::calls("dwyco_set_directory_sort_column"))
        sent.push_back(c.arg("column"));
    EXPECT_THAT(sent, ElementsAre("0", "2", "1"));
}

// Builds a room named "Lounge" with the given id and password.
dwyco_script::Room roomOf(const std::string& id, const std::string& password) {
    dwyco_script::Room r;
    r.id = id;
    r.name = "Lounge";
    r.password = password;
    return r;
}

// Records only conference mode changes: "VideoMan conference on" when turned on and "off" when
// turned off. Every other window call does nothing.
class RecordingConference : public TKAV2VideoWindows {
public:
    explicit RecordingConference(std::vector<std::string>& log) : log_(log) {}
    void CreateVideoWindow(int, int, bool) override {}
    void CloseChannelWindow(int, bool) override {}
    bool RouteFrame(int, void*, int, int, int) override { return false; }
    void SetWindowCaption(int, const std::string&) override {}
    void SetConferenceMode(bool on) override { log_.push_back(on ? "VideoMan conference on" : "off"); }
    void CloseAllWindows() override {}

private:
    std::vector<std::string>& log_;
};

// Logs the status texts, conference mode and the video windows' mode.
class ConManRoomTest : public ConManDirectoryTest {
protected:
    TKAV2ConMan& recorded() {
        // Builds the manager with the recorder and initializes it with a null window. The status
        // and conference events go into the same events_ as the recorder.
        make(std::make_unique<RecordingConference>(events_));
        EXPECT_TRUE(man_->Initialize(true, nullptr));
        man_->OnStatusText = [this](const std::string& text) { events_.push_back("Status " + text); };
        man_->OnConferenceMode = [this](bool on) {
            events_.push_back(on ? "Conference on" : "Conference off");
        };
        return *man_;
    }
};

TEST_F(ConManRoomTest, EnteringARoomTurnsConferenceModeOn) {
    // The room id is "R" followed by nine more bytes, ten in all.
    const std::string room = std::string("R") + std::string(9, '\x01');
    dwyco_script::addRoom(roomOf(room, "pw"));
    TKAV2ConMan& m = recorded();

    m.RoomEnter(room, "wrong");
    service(m);
    // The wrong password is only reported after servicing, and conference mode stays off.
    EXPECT_THAT(events_, ElementsAre("Status Enter Room Failed: Wrong password"));
    EXPECT_FALSE(m.ConferenceMode);
    EXPECT_THAT(debug_, Contains("cmd_Callback Called.... Wrong password FAILED"));

    events_.clear();
    debug_.clear();
    dwyco_script::clearLog();
    m.RoomEnter(room, "pw");
    EXPECT_EQ(only("dwyco_room_enter").arg("room_id"), room);
    // Before servicing, only the call to enter the room is logged.
    EXPECT_THAT(debug_, ElementsAre(" ", "Calling dwyco_room_enter."));
    service(m);
    EXPECT_THAT(events_, ElementsAre("Status Entering Room...", "Conference on", "VideoMan conference on"));
    EXPECT_TRUE(m.ConferenceMode);
    EXPECT_THAT(debug_, Contains("Conference Mode ON"));
    EXPECT_THAT(debug_, Contains("cmd_Callback Called.... enter_room OK"));

    // Entering the same room again stays in it; leaving the server leaves it.
    events_.clear();
    m.RoomEnter(room, "pw");
    service(m);
    EXPECT_THAT(events_, ElementsAre("Status Entering Room...", "Conference on", "VideoMan conference on"));
    events_.clear();
    m.ServerDisconnect();
    // Disconnecting leaves the room immediately, without servicing. The event is the manager's
    // own, not the video windows'.
    EXPECT_THAT(events_, ElementsAre("Conference off"));
    EXPECT_FALSE(m.ConferenceMode);
    EXPECT_THAT(debug_, Contains("Conference Mode OFF"));
}

TEST_F(ConManRoomTest, AFailedEntryIntoAnotherRoomKeepsTheOneTheClientIsIn) {
    const std::string first = std::string("R") + std::string(9, '\x04');
    const std::string second = std::string("R") + std::string(9, '\x05');
    const std::string gone = std::string("R") + std::string(9, '\x06'); // deleted meanwhile
    dwyco_script::addRoom(roomOf(first, ""));
    dwyco_script::addRoom(roomOf(second, "pw"));
    TKAV2ConMan& m = recorded();
    m.RoomEnter(first, "");
    service(m);
    ASSERT_TRUE(m.ConferenceMode);

    // Each failure gives the status to expect: a wrong password, and a room that no longer exists.
    const struct {
        std::string room;
        std::string password;
        const char* status;
    } failures[] = {
        {second, "wrong", "Status Enter Room Failed: Wrong password"},
        {gone, "", "Status Enter Room Failed: No such room"},
    };
    for (const auto& f : failures) {
        events_.clear();
        m.RoomEnter(f.room, f.password);
        // Nothing is left before the engine answers.
        EXPECT_TRUE(m.ConferenceMode);
        service(m);
        EXPECT_THAT(events_, ElementsAre(f.status));
        EXPECT_TRUE(m.ConferenceMode);
        EXPECT_EQ(m.CurrentRoom, first);
    }

    // Entered, the client leaves the first room and is in the second.
    events_.clear();
    m.RoomEnter(second, "pw");
    EXPECT_THAT(events_, IsEmpty());
    service(m);
    // A successful entry into another room first turns conference mode off, and all of it happens
    // only after servicing.
    EXPECT_THAT(events_, ElementsAre("Conference off", "Status Entering Room...", "Conference on",
                                     "VideoMan conference on"));
    EXPECT_EQ(m.CurrentRoom, second);
}

TEST_F(ConManDirectoryTest, RoomFailuresAreReportedAndOtherSuccessesAreSilent) {
    const std::string room = std::string("R") + std::string(9, '\x02');
    const std::string lobby = std::string("R") + std::string(9, '\x03');
    TKAV2ConMan& m = wired();
    // Only a room of one's own may be deleted.
    const char* me = nullptr;
    int len = 0;
    // Fills in a pointer and a length. The id is copied by that length, because it is raw bytes.
    dwyco_get_my_uid(&me, &len);
    dwyco_script::Room own = roomOf(room, "");
    own.creator.assign(me, static_cast<size_t>(len));
    dwyco_script::addRoom(own);
    dwyco_script::addRoom(roomOf(lobby, ""));
    m.OnStatusText = [this](const std::string& text) { events_.push_back(text); };
    m.OnConferenceMode = [this](bool) { events_.push_back("Conference"); };
    struct Case {
        std::function<void()> run;
        // Null means no status text is expected; the debug line is checked in every case.
        const char* status; // null: nothing
        const char* line;
    };
    const std::vector<Case> cases = {
        {[&] { m.RoomCreate("New", ""); }, "Create Room Failed: Not connected to a server",
         "cmd_Callback Called.... Not connected to a server FAILED"},
        {[&] { m.RoomDelete("nope"); }, "Delete Room Failed: No such room",
         "cmd_Callback Called.... No such room FAILED"},
        {[&] { m.RoomDelete(lobby); }, "Delete Room Failed: Only the room's creator may delete it",
         "cmd_Callback Called.... Only the room's creator may delete it FAILED"},
        {[&] { m.RoomDelete(room); }, nullptr, "cmd_Callback Called.... delete_room OK"},
    };
    for (const auto& c : cases) {
        events_.clear();
        debug_.clear();
        c.run();
        service(m);
        if (c.status) {
            EXPECT_THAT(events_, ElementsAre(c.status));
        } else {
            EXPECT_THAT(events_, IsEmpty());
        }
        EXPECT_THAT(debug_, Contains(c.line));
        // None of these commands enters a room, so conference mode stays off throughout.
        EXPECT_FALSE(m.ConferenceMode);
    }
}

} // namespace
