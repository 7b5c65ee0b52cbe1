/*
 * Drives TKAV2UserMan against a scripted engine. Each test first sets what calls such as
 * dwyco_get_user_list or dwyco_uid_to_ip hand back, then checks the events the manager raised and
 * the engine calls dwyco_script recorded. The manager takes ids as hex text, while each call is
 * logged with len_uid 10. Ignoring is checked both in the engine and in ignore.dat under the app
 * folder. Asynchronous answers, such as profiles, reach the handlers only when service() pumps the
 * channels or a callback is invoked directly.
 */
#include "kavioUserMan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "KWFiles.h"
#include "ManagerFixture.h"
#include "TempDir.h"
#include "dwyco.h"
#include "dwyco_script.h"

using ::testing::IsEmpty;

namespace {

using dwyco_script::hexText;
using namespace manager_test;
using kavio::test::readFile;
using kavio::test::TempHome;
using kavio::test::writeFile;

// The file the manager keeps ignored users in; the checks below expect one "id|name" line per
// user, ended by CR LF.
std::string ignoreFile() {
    return KWFiles::AppFolder() + "ignore.dat";
}

class UserManTest : public ManagerFixture {
protected:
    // One pass of the engine's channels, so queued answers reach their callbacks; the pending
    // count is discarded.
    static void service() {
        int pending = 0;
        dwyco_service_channels(&pending);
    }

    // Each listing is logged as "listed <name> <id>" in the fixture's events, so whole sequences
    // can be compared.
    void watchUsers(TKAV2UserMan& m) {
        m.OnUserListed = [this](const std::string& name, const std::string& id) {
            events.push_back("listed " + name + " " + id);
        };
    }
};

TEST_F(UserManTest, RefreshAddsNewUsersAndRenamesKnownOnes) {
    // Column 000 holds the id as hex text, 001000 the raw id, and 001001 the name.
    auto userRow = [](dwyco_script::ListBuilder& b, const std::string& id, const std::string& name) {
        b.row().text("000", hexText(id)).data("001000", id).text("001001", name);
    };
    dwyco_script::ListBuilder first;
    userRow(first, uid('a'), "Alice");
    first.row().text("000", hexOf('b')).data("001000", uid('b')); // no name: skipped
    userRow(first, std::string(11, 'x'), "Eleven");               // not a uid: skipped
    userRow(first, uid('c'), std::string("Ca\0rol", 6));          // taken by its length
    dwyco_script::setOutList("dwyco_get_user_list", "list_out", first.rows());

    TKAV2UserMan m;
    watchUsers(m);
    m.Refresh();
    // Refresh has the engine load its users before it asks for the list.
    EXPECT_EQ(dwyco_script::calls().front().name, "dwyco_load_users");
    EXPECT_EQ(events, (std::vector<std::string>{"listed Alice " + hexOf('a'),
                                                "listed " + std::string("Ca\0rol", 6) + " " + hexOf('c')}));
    // Only accepted rows are kept, in row order, so the skipped rows leave no gaps.
    EXPECT_EQ(m.UserIds, (std::vector<std::string>{hexOf('a'), hexOf('c')}));

    dwyco_script::ListBuilder second;
    userRow(second, uid('d'), "Dave");
    userRow(second, uid('a'), "Alicia"); // known: renamed, no event
    dwyco_script::setOutList("dwyco_get_user_list", "list_out", second.rows());
    events.clear();
    m.Refresh();
    EXPECT_EQ(events, std::vector<std::string>{"listed Dave " + hexOf('d')});
    // A second Refresh merges: 'c', absent now, keeps its place; 'd' is appended; 'a' only has its
    // name replaced.
    EXPECT_EQ(m.UserIds, (std::vector<std::string>{hexOf('a'), hexOf('c'), hexOf('d')})); // 'c' stays
    EXPECT_EQ(m.UserNames[0], "Alicia");
    // Count() is expected to be 0 here even though UserIds holds three entries.
    EXPECT_EQ(m.Count(), 0);

    events.clear();
    // EnumerateUsers raises OnUserListed again for each stored user, in stored order, with the
    // current names.
    m.EnumerateUsers();
    EXPECT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], "listed Alicia " + hexOf('a'));

    dwyco_script::clearLog();
    m.DeleteUser(upper(hexOf('c'))); // lookups ignore letter case
    // The id and the name at the same index go together, so UserIds and UserNames stay parallel.
    EXPECT_EQ(m.UserIds, (std::vector<std::string>{hexOf('a'), hexOf('d')}));
    EXPECT_EQ(m.UserNames, (std::vector<std::string>{"Alicia", "Dave"}));
    const auto del = dwyco_script::calls("dwyco_delete_user");
    ASSERT_EQ(del.size(), 1u);
    EXPECT_EQ(del[0].arg("uid"), hexOf('c'));
    // The delete is logged with the lower-case hex id and len_uid 10.
    EXPECT_EQ(del[0].arg("len_uid"), "10");
}

TEST_F(UserManTest, IgnoreAndUnignoreKeepTheEngineAndIgnoreDatInStep) {
    ASSERT_TRUE(dwyco_init());
    const std::string a = hexOf('a'), b = hexOf('b');
    {
        TKAV2UserMan m;
        m.IgnoreUser(a, "Al|ice\r\n");
        m.IgnoreUser(b, "Bob");
        // Ignoring a again makes a third dwyco_ignore call and replaces the name kept for a with
        // "Again".
        m.IgnoreUser(a, "Again");
        EXPECT_TRUE(m.IsIgnored(a));
        // An upper-case id is accepted.
        EXPECT_TRUE(m.IsIgnored(upper(b)));
        EXPECT_FALSE(m.IsIgnored(hexOf('c')));

        m.UnignoreUser(b);
        EXPECT_FALSE(m.IsIgnored(b));
        m.UnignoreUser(a); // the engine forgets; the list keeps the second line
        EXPECT_FALSE(m.IsIgnored(a));
        EXPECT_EQ(m.IgnoreList->FindName(a), "Again");
    }
    // Once the first manager is gone, only a's line remains, since b was unignored; the second
    // manager reads it back, and unignoring a there leaves the file empty.
    EXPECT_EQ(readFile(ignoreFile()), a + "|Again\r\n");

    {
        TKAV2UserMan m;
        EXPECT_EQ(m.IgnoreList->FindName(a), "Again");
        m.UnignoreUser(a);
    }
    EXPECT_EQ(readFile(ignoreFile()), "");

    const auto ignore = dwyco_script::calls("dwyco_ignore");
    ASSERT_EQ(ignore.size(), 3u);
    EXPECT_EQ(ignore[0].text(), "dwyco_ignore(uid=" + a + ", len_uid=10)");
    // Three unignores in all: b and a in the first manager, then a in the second.
    EXPECT_EQ(dwyco_script::calls("dwyco_unignore").size(), 3u);
}

// A string one character short, one too long, empty, or with non-hex letters must be turned away
// before it reaches the engine.
TEST_F(UserManTest, IsIgnoredAsksTheEngineOnlyForAUserId) {
    TKAV2UserMan m;
    const std::string a = hexOf('a');
    for (const std::string& bad : {a.substr(1), a + "0", std::string(), "zz" + a.substr(2)})
        EXPECT_FALSE(m.IsIgnored(bad)) << bad;
    m.IgnoreUser(a.substr(1), "short"); // no user id: nothing at all
    m.GetProfile(a + "0");
    EXPECT_EQ(m.GetUserIP(a.substr(1)), "");
    // No engine call is logged and nothing is added to the ignore list for any malformed id.
    EXPECT_THAT(dwyco_script::calls(), IsEmpty());
    EXPECT_THAT(m.IgnoreList->Items, IsEmpty());

    // A result of 7 from dwyco_is_ignored must read as ignored, so any non-zero result counts.
    dwyco_script::queueResult("dwyco_is_ignored", 7);
    EXPECT_TRUE(m.IsIgnored(a));
}

TEST_F(UserManTest, ListIgnoredNamesUsersFromIgnoreDatElseFromTheEngine) {
    ASSERT_TRUE(dwyco_init());
    const std::string a = hexOf('a'), b = hexOf('b'), c = hexOf('c'), d = hexOf('d');
    // a and d have stored names, and b an empty one, so b's name has to come from the engine.
    writeFile(ignoreFile(), a + "|Stored A\r\n" + b + "|\r\n" + d + "|Stored D\r\n");
    addUser('a', "Engine A");
    addUser('b', "Engine B");
    addUser('d', "Engine D");
    for (char f : {'d', 'c', 'b', 'a'}) // 'c' has no name anywhere: no event
        dwyco_ignore(uid(f).data(), 10);

    TKAV2UserMan m;
    TKAV2UserMan* doneBy = nullptr;
    m.OnIgnoredUser = [this](const std::string& name, const std::string& id) {
        events.push_back(name + " " + id);
    };
    m.OnIgnoreListDone = [&](TKAV2UserMan& sender) {
        events.push_back("done");
        doneBy = &sender;
    };
    m.ListIgnored();

    // The names of ignore.dat where they are not empty (the order is the engine's, below).
    ASSERT_FALSE(events.empty());
    // All events but the last are compared sorted, since their order follows the engine's list,
    // which the next test pins down; the last event must be "done".
    std::vector<std::string> got(events.begin(), events.end() - 1);
    std::sort(got.begin(), got.end());
    std::vector<std::string> expected{"Stored A " + a, "Engine B " + b, "Stored D " + d};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(events.back(), "done");
    // The done event passes the manager itself as its sender.
    EXPECT_EQ(doneBy, &m);
}

TEST_F(UserManTest, ListIgnoredFollowsTheEnginesOrderAndSkipsBadRows) {
    TKAV2UserMan m;
    dwyco_script::ListBuilder rows;
    // The nine-byte id between them is skipped; b and a are reported in the engine's order, with
    // one dwyco_uid_to_info lookup each.
    rows.single(dwyco_script::Value::data(uid('b')))
        .single(dwyco_script::Value::data(std::string(9, 'x')))
        .single(dwyco_script::Value::data(uid('a')));
    dwyco_script::setOutList("dwyco_ignore_list_get", "return", rows.rows());
    addUser('a', "A");
    addUser('b', "B");
    m.OnIgnoredUser = [this](const std::string& name, const std::string& id) {
        events.push_back(name + " " + id);
    };
    m.ListIgnored();
    EXPECT_EQ(events, (std::vector<std::string>{"B " + hexOf('b'), "A " + hexOf('a')}));
    EXPECT_EQ(dwyco_script::calls("dwyco_uid_to_info").size(), 2u);
}

TEST_F(UserManTest, ProfileAnswersRaiseOnProfile) {
    TKAV2UserMan m;
    std::vector<std::string> got;
    m.OnProfile = [&](bool ok, const std::string& reason, const std::string& file, const std::string& rating,
                      const std::string& text, const std::string& text3, const std::string& id) {
        got.push_back(std::to_string(ok) + "|" + reason + "|" + (file.empty() ? "" : "file") + "|" + rating +
                      "|" + text + "|" + text3 + "|" + id);
    };
    // The scripted answer for 'a' carries rating, profile text, third text and picture bytes; the
    // handler logs only whether a file name arrived.
    dwyco_script::setProfile(uid('a'), {"a", "txtName=Al|", "x3", "JPEGBYTES"});

    // The upper-case id is lowered before the call, and the call passes the static ProfileCallback
    // with arg 0.
    m.GetProfile(upper(hexOf('a')));
    const auto call = dwyco_script::calls("dwyco_get_profile");
    ASSERT_EQ(call.size(), 1u);
    EXPECT_EQ(call[0].arg("uid"), hexOf('a'));
    EXPECT_EQ(call[0].arg("len_uid"), "10");
    EXPECT_EQ(call[0].arg("cb"), dwyco_script::fn(&TKAV2UserMan::ProfileCallback));
    EXPECT_EQ(call[0].arg("arg"), "0");
    EXPECT_THAT(got, IsEmpty()); // the answer comes later
    service();
    EXPECT_EQ(got, std::vector<std::string>{"1||file|a|txtName=Al||x3|" + hexOf('a')});

    // A failed answer keeps the reason, the file and the uid, and drops the texts.
    got.clear();
    TKAV2UserMan::ProfileCallback(0, "no profile", "a", 1, "p=1|", 4, "t", 1, "/tmp/pic.jpg", uid('b').data(),
                                  10, nullptr);
    EXPECT_EQ(got, std::vector<std::string>{"0|no profile|file||||" + hexOf('b')});

    // Texts stop at their first NUL, and never run past their length; a uid that is not 10
    // bytes long is none.
    got.clear();
    const char s2[] = {'a', 'b', 'c', 'd'}; // no NUL
    // Traced: "g\0x" with length 3 stops at the NUL and gives rating "g"; s2 with length 2 gives
    // "ab"; the null third text and file give empty strings despite length 5; the nine-byte uid
    // gives an empty id.
    TKAV2UserMan::ProfileCallback(1, nullptr, "g\0x", 3, s2, 2, nullptr, 5, nullptr, uid('b').data(), 9,
                                  nullptr);
    EXPECT_EQ(got, std::vector<std::string>{"1|||g|ab||"});

    // The own-profile event is another one.
    got.clear();
    // This answer belongs to OnMyProfile, which is unset here, so the OnProfile handler logs
    // nothing.
    TKAV2UserMan::MyProfileCallback(1, "", "g", 1, "", 0, "", 0, "", uid('c').data(), 10, nullptr);
    EXPECT_THAT(got, IsEmpty());
}

TEST_F(UserManTest, OwnProfileIsSavedAndFetchedWithTheOwnUid) {
    ASSERT_TRUE(dwyco_init());
    TKAV2UserMan m;
    // With the engine running, the own uid comes back as 20 hex characters.
    const std::string me = m.GetMyUid();
    EXPECT_EQ(me.size(), 20u);
    std::vector<std::string> got;
    m.OnProfileSaved = [&](bool ok, const std::string& reason, int saveId) {
        got.push_back("saved " + std::to_string(ok) + reason + " #" + std::to_string(saveId));
    };
    m.OnMyProfile = [&](bool ok, const std::string&, const std::string&, const std::string& rating,
                        const std::string& text, const std::string&, const std::string& id) {
        got.push_back("mine " + std::to_string(ok) + " " + rating + " " + text + " " +
                      (id == me ? "me" : id));
    };
    m.OnProfile = [&](bool, const std::string&, const std::string&, const std::string&, const std::string&,
                      const std::string&, const std::string&) { got.push_back("other"); };

    // SetProfile returns a save id that counts up from 1; the same id arrives in OnProfileSaved.
    // The empty picture file is passed with length 0.
    EXPECT_EQ(m.SetProfile(me, "a", "", "", "txtName=Me|"), 1);
    const auto set = dwyco_script::calls("dwyco_set_profile");
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].arg("rating"), "a");
    EXPECT_EQ(set[0].arg("len_rating"), "1");
    EXPECT_EQ(set[0].arg("len_picture_file"), "0");
    EXPECT_EQ(set[0].arg("profile"), "txtName=Me|");
    EXPECT_EQ(set[0].arg("cb"), dwyco_script::fn(&TKAV2UserMan::ProfileSavedCallback));
    service();

    m.GetMyProfile();
    const auto get = dwyco_script::calls("dwyco_get_profile");
    ASSERT_EQ(get.size(), 1u);
    EXPECT_EQ(get[0].arg("uid"), me);
    EXPECT_EQ(get[0].arg("cb"), dwyco_script::fn(&TKAV2UserMan::MyProfileCallback));
    service();
    // The save answer comes first and the own profile second, and OnProfile is never raised for
    // the own uid.
    EXPECT_EQ(got, (std::vector<std::string>{"saved 1 #1", "mine 1 a txtName=Me| me"}));

    // An empty profile text is passed as no text at all; a refusal is reported.
    got.clear();
    dwyco_script::failNext("dwyco_set_profile", "server busy");
    EXPECT_EQ(m.SetProfile(me, "g", "", "", ""), 2);
    EXPECT_EQ(dwyco_script::calls("dwyco_set_profile").back().arg("profile"), "(null)");
    service();
    EXPECT_EQ(got, std::vector<std::string>{"saved 0server busy #2"});
    dwyco_script::queueResult("dwyco_set_profile", 0);
    // A zero result from dwyco_set_profile makes SetProfile return 0 instead of a save id.
    EXPECT_FALSE(m.SetProfile(me, "g", "", "", "x"));
}

TEST_F(UserManTest, AddressAndPalTypeComeFromTheEngine) {
    TKAV2UserMan m;
    dwyco_script::setOutText("dwyco_uid_to_ip", "ip_out", "192.0.2.7");
    EXPECT_EQ(m.GetUserIP(hexOf('a')), "192.0.2.7");
    EXPECT_EQ(dwyco_script::calls("dwyco_uid_to_ip").at(0).arg("uid"), hexOf('a'));

    dwyco_script::queueResult("dwyco_pal_type", 2);
    EXPECT_EQ(m.GetPalType(hexOf('b')), 2);
    EXPECT_EQ(dwyco_script::calls("dwyco_pal_type").at(0).text(),
              "dwyco_pal_type(uid=" + hexOf('b') + ", len_uid=10)");

    // Without a running engine there is no own uid, and no own profile to ask for.
    EXPECT_EQ(m.GetMyUid(), "");
    m.GetMyProfile();
    EXPECT_THAT(dwyco_script::calls("dwyco_get_profile"), IsEmpty());
}

// Constructing the manager sets the globals UserMan and IgnoreList, and destroying it resets both
// to null.
TEST_F(UserManTest, TheGlobalReferencesLiveAsLongAsTheManager) {
    {
        TKAV2UserMan m;
        EXPECT_EQ(UserMan, &m);
        EXPECT_EQ(IgnoreList, m.IgnoreList.get());
    }
    EXPECT_EQ(UserMan, nullptr);
    EXPECT_EQ(IgnoreList, nullptr);
    // A late answer finds no manager.
    TKAV2UserMan::ProfileSavedCallback("set_profile", nullptr, 1, "");
}

} // namespace

namespace {

// Exceptions thrown by the profile and save handlers must end inside the static callbacks, so none
// reach the engine's call into them.
TEST_F(UserManTest, AThrowingProfileHandlerStaysOutOfTheEngine) {
    TKAV2UserMan m;
    m.OnProfile = [](bool, const std::string&, const std::string&, const std::string&, const std::string&,
                     const std::string&, const std::string&) { throw std::runtime_error("handler"); };
    m.OnProfileSaved = [](bool, const std::string&, int) { throw 1; };
    EXPECT_NO_THROW(
        TKAV2UserMan::ProfileCallback(1, "", "g", 1, "", 0, "", 0, "", uid('c').data(), 10, nullptr));
    EXPECT_NO_THROW(TKAV2UserMan::ProfileSavedCallback("", nullptr, 1, nullptr));
}

} // namespace
