#include "KAVIOConManCallbacks.h"
#include "KAVIOConManFixture.h"
#include "kavioPalMan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using conman_test::ConManFixture;
using dwyco_script::ListBuilder;
using ::testing::ElementsAre;

class ConManDirectoryTest : public ConManFixture {
protected:
    TKAV2ConMan& wired() {
        TKAV2ConMan& m = started();
        m.OnDirectoryClear = [this](int rows) { events_.push_back("Clear " + std::to_string(rows)); };
        m.OnDirectoryEntry = [this](const std::string& name, const std::string& location,
                                    const std::string& comment, const std::string& uid, int type, bool room) {
            events_.push_back(name + "|" + location + "|" + comment + "|" + uid + "|" + std::to_string(type) +
                              "|" + (room ? "room" : "user"));
        };
        m.OnDirectoryLoaded = [this](TKAV2ConMan*) { events_.push_back("Loaded"); };
        m.OnLoginFailed = [this](const std::string& text) { events_.push_back("LoginFailed " + text); };
        return m;
    }

    void deliver(const ListBuilder& rows) {
        KAVIOConManCallbacks::DirectoryDownloaded(dwyco_script::makeList(rows.rows()));
    }

    std::vector<std::string> events_;
};

const std::string kUid(10, '\x11');
const std::string kHex = "11111111111111111111";

// A complete user row; the counts and the profile are given by the case.
ListBuilder& user(ListBuilder& b, const std::string& name, const std::string& uid = kUid) {
    return b.row()
        .text("000", "10.0.0.1:6780")
        .data("001004", uid)
        .text("001001", name)
        .text("001010", "loc")
        .text("001002", "hi")
        .text("001014", "f");
}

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
        if (c.profile)
            b.text("001012", "t");
        else
            b.nil("001012");
        events_.clear();
        deliver(b);
        EXPECT_THAT(
            events_,
            ElementsAre("Clear 1", "ann|loc|hi|" + kHex + "|" + std::to_string(c.type) + "|user", "Loaded"))
            << (c.camera ? c.camera : "-") << (c.audio ? c.audio : "-") << (c.audioRecv ? c.audioRecv : "-");
    }
}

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
    rows[6][2].value = dwyco_script::Value::text(std::string("with\0nul", 8));

    KAVIOConManCallbacks::DirectoryDownloaded(dwyco_script::makeList(rows));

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
        rows[0][5].value = dwyco_script::Value::text("t");
        events_.clear();
        KAVIOConManCallbacks::DirectoryDownloaded(dwyco_script::makeList(rows));
        EXPECT_THAT(events_, ElementsAre("Clear 1", "mod|loc|hi|" + kHex + "|10|user", "Loaded"));
    }
    ASSERT_EQ(m.GetModeratorCount(), 1);
    std::string name = "keep", id = "keep";
    m.GetModerator(1, name, id);
    EXPECT_EQ(name, "keep");
    m.GetModerator(0, name, id);
    EXPECT_EQ(name, "mod");
    EXPECT_EQ(id, kHex);
}

TEST_F(ConManDirectoryTest, OnlyTheFirstLoginFailureIsReportedAndASuccessLogsThePalsIn) {
    Settings->RequiresPalAuth = true;
    TKAV2ConMan& m = wired();
    KAVIOConManCallbacks::LoginResult("bad password", 0);
    KAVIOConManCallbacks::LoginResult("bad password again", 0);
    EXPECT_THAT(events_, ElementsAre("LoginFailed bad password"));
    EXPECT_EQ(m.LoginFailures, 2);
    EXPECT_FALSE(m.PalMan->LoggedIn);
    EXPECT_EQ(debug_.front(), "Login Status Callback Called: 0 bad password");

    dwyco_script::clearLog();
    KAVIOConManCallbacks::LoginResult("ok", 1);
    EXPECT_TRUE(m.PalMan->LoggedIn);
    EXPECT_TRUE(m.PalMan->RequirePalAuthorization());
    EXPECT_EQ(countOf("dwyco_set_pal_auth_callback"), 1u);
    EXPECT_EQ(only("dwyco_set_pal_auth_state").arg("required"), "1");

    events_.clear();
    KAVIOConManCallbacks::LoginResult("other", 2);
    EXPECT_TRUE(events_.empty());
    EXPECT_TRUE(m.PalMan->LoggedIn);
}

TEST_F(ConManDirectoryTest, TheEnginesOwnDirectoryReachesTheEvents) {
    wired();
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

} // namespace
