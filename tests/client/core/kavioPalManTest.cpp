/*
 * Tests TKAV2PalMan, which mirrors the engine's pal list into Pals, keeps user aliases from
 * palnames.dat in Aliases, and passes pal operations to the dwyco engine API. The engine here is
 * the dwyco_script fake, which records each call and returns scripted results. Refresh reads the
 * list, looks up names and online state and raises begin, update and done events; alias changes
 * rewrite the file at once. Pal authorization requests arrive through the static PalAuthCallback,
 * which reaches the live manager through the global PalMan and may wait in a TkavioPromptQueue.
 */
#include "kavioPalMan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "KWFiles.h"
#include "ManagerFixture.h"
#include "TempDir.h"
#include "dwyco.h"
#include "dwyco_script.h"
#include "kavioPromptQueue.h"

using ::testing::IsEmpty;

namespace {

namespace fs = std::filesystem;
using dwyco_script::hexText;
using namespace manager_test;
using kavio::test::readFile;
using kavio::test::TempHome;
using kavio::test::writeFile;

// The alias file beside the client's other files.
std::string palFile() {
    return KWFiles::AppFolder() + "palnames.dat";
}

class PalManTest : public ManagerFixture {
protected:
    // The engine lists these uids as pals, in this order.
    static void scriptPals(const std::vector<std::string>& uids) {
        // Each pal is a single data cell holding the raw uid bytes, returned by the next
        // dwyco_pal_get_list.
        dwyco_script::ListBuilder b;
        for (const auto& u : uids)
            b.single(dwyco_script::Value::data(u));
        dwyco_script::setOutList("dwyco_pal_get_list", "return", b.rows());
    }

    // Records the manager's events as text lines.
    void watch(TKAV2PalMan& m) {
        // Events kept as text in order, the state cast to int, so a whole refresh compares in one
        // check.
        m.OnPalListUpdateBegin = [this] { events.push_back("begin"); };
        m.OnPalListUpdateDone = [this] { events.push_back("done"); };
        m.OnPalUpdate = [this](const std::string& nick, const std::string& id, TkavioOnlineStatus state) {
            events.push_back("update " + nick + " " + id + " " + std::to_string(static_cast<int>(state)));
        };
        m.OnPalRemove = [this](const std::string& id) { events.push_back("remove " + id); };
    }

    // The only call of that name; fails the test when there is not exactly one.
    static dwyco_script::Call only(const char* name) {
        // An empty Call when there is none, so later arg() lookups never index an empty vector.
        auto c = dwyco_script::calls(name);
        EXPECT_EQ(c.size(), 1u) << name;
        return c.empty() ? dwyco_script::Call{} : c[0];
    }

    static std::vector<std::string> palIds(const TKAV2PalMan& m) {
        std::vector<std::string> ids;
        for (const auto& p : m.Pals)
            ids.push_back(p.UserID);
        return ids;
    }
};

TEST_F(PalManTest, RefreshBuildsThePalsInTheOrderFirstMet) {
    addUser('a', "Alice", 1);
    addUser('b', "   ", 3);   // blank name, online and away
    addUser('c', "Carol", 4); // even: offline
    addUser('d', "Dave", 5);  // odd, not 3: online
    scriptPals({uid('a'), uid('b'), std::string(9, 'x'), uid('e'), uid('c'), uid('d')});
    // 9 bytes: not a uid; 'e': the engine knows no name for it. Both rows are skipped.

    TKAV2PalMan m;
    watch(m);
    EXPECT_FALSE(m.Refresh());

    // Status to state: Alice 1 gives 1, the blank name shows as "Anonymous" and 3 gives 2, Carol 4
    // gives 0, Dave 5 gives 1.
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "update Alice " + hexOf('a') + " 1",
                                                "update Anonymous " + hexOf('b') + " 2",
                                                "update Carol " + hexOf('c') + " 0",
                                                "update Dave " + hexOf('d') + " 1", "done"}));
    // Pals keep the order the engine listed them in.
    EXPECT_EQ(palIds(m), (std::vector<std::string>{hexOf('a'), hexOf('b'), hexOf('c'), hexOf('d')}));
    ASSERT_NE(m.FindPal(upper(hexOf('a'))), nullptr); // lookups ignore letter case
    EXPECT_EQ(m.FindPal(upper(hexOf('a')))->Name, "Alice");
    // HandleName keeps the engine's name as given, blanks and all; only Name falls back to
    // "Anonymous".
    EXPECT_EQ(m.FindPal(hexOf('b'))->HandleName, "   ");
    EXPECT_TRUE(m.FindPal(hexOf('b'))->Online);
    EXPECT_FALSE(m.FindPal(hexOf('c'))->Online);
    EXPECT_EQ(m.GetPalEngineName(upper(hexOf('d'))), "Dave");
    // A uid with no engine name is never added, so there is no name to give.
    EXPECT_EQ(m.GetPalEngineName(hexOf('e')), std::nullopt);

    // Each readable row asks for the status with the 10-byte uid.
    const auto status = dwyco_script::calls("dwyco_uid_status");
    // The 9-byte row and the nameless 'e' add no status call.
    ASSERT_EQ(status.size(), 4u);
    EXPECT_EQ(status[0].arg("uid"), hexOf('a'));
    EXPECT_EQ(status[0].arg("len_uid"), "10");
}

TEST_F(PalManTest, OnlyAChangeBetweenOfflineAndOnlineIsReported) {
    addUser('a', "Alice", 1);
    addUser('b', "Bob", 0);
    scriptPals({uid('a'), uid('b')});
    TKAV2PalMan m;
    m.Refresh();
    // Watching starts after the first refresh, so only later changes are recorded.
    watch(m);

    // Engine status 3 is state 2.
    dwyco_script::setUserStatus(uid('a'), 3); // 1 -> 2: both online
    dwyco_script::setUserStatus(uid('b'), 3); // 0 -> 2
    m.Refresh();
    dwyco_script::setUserStatus(uid('a'), 0); // back to offline
    scriptPals({uid('a')});                   // 'b' no longer listed: it stays
    m.Refresh();

    // Alice's 1 to 2 and Bob's later drop from the list raise nothing; Bob's 0 to 2 and Alice's 2
    // to 0 each raise one update.
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "update Bob " + hexOf('b') + " 2", "done", "begin",
                                                "update Alice " + hexOf('a') + " 0", "done"}));
    EXPECT_EQ(palIds(m), (std::vector<std::string>{hexOf('a'), hexOf('b')}));
}

TEST_F(PalManTest, RefreshRenewsTheEngineNameButKeepsTheShownName) {
    scriptPals({uid('a')});
    // The name comes from cell "000" of the scripted uid info.
    dwyco_script::setOutList("dwyco_uid_to_info", "return",
                             dwyco_script::ListBuilder().text("000", "Al").rows());
    TKAV2PalMan m;
    m.Refresh();
    dwyco_script::setOutList("dwyco_uid_to_info", "return",
                             dwyco_script::ListBuilder().text("000", "Alicia").rows());
    m.Refresh();
    // HandleName follows the engine at each refresh; Name, set when the pal was first met, stays.
    EXPECT_EQ(m.FindPal(hexOf('a'))->HandleName, "Alicia");
    EXPECT_EQ(m.FindPal(hexOf('a'))->Name, "Al");
}

TEST_F(PalManTest, ReloadPalsStartsAfreshWithoutRemoveEvents) {
    addUser('a', "Alice", 1);
    addUser('b', "Bob", 0);
    scriptPals({uid('a'), uid('b')});
    TKAV2PalMan m;
    m.Refresh();
    watch(m);
    scriptPals({uid('b'), uid('a')});
    // ReloadPals clears and rebuilds: an update for every pal in the new order, unchanged ones
    // included, and no remove events.
    m.ReloadPals();
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "update Bob " + hexOf('b') + " 0",
                                                "update Alice " + hexOf('a') + " 1", "done"}));
    EXPECT_EQ(palIds(m), (std::vector<std::string>{hexOf('b'), hexOf('a')}));
}

TEST_F(PalManTest, AliasesAreReadFromPalnamesDat) {
    const std::string a = hexOf('a'), b = hexOf('b'), c = hexOf('c');
    // The first of two lines for a uid wins; a line without a dash is kept but matches nothing; an
    // empty or blank alias falls back to "Anonymous".
    writeFile(palFile(), upper(a) + "-Upper\r\n" + // another letter case never matches
                             a + "-First-of-two\r\n" + a + "-Second\r\n" + "a line without a dash\r\n" + b +
                             "-\r\n" + c + "-  \r\n");
    addUser('a', "Alice", 1);
    addUser('b', "Bob", 1);
    addUser('c', "", 1);
    scriptPals({uid('a'), uid('b'), uid('c')});

    TKAV2PalMan m;
    // All six lines are kept, read when the manager is made.
    EXPECT_EQ(m.Aliases.size(), 6u);
    EXPECT_EQ(m.LookupAlias(a, "dflt"), "First-of-two");
    EXPECT_EQ(m.LookupAlias(hexOf('z'), "dflt"), "dflt");
    m.Refresh();
    // Name takes the alias; HandleName keeps the engine's name.
    EXPECT_EQ(m.FindPal(a)->Name, "First-of-two");
    EXPECT_EQ(m.FindPal(a)->HandleName, "Alice");
    EXPECT_EQ(m.FindPal(b)->Name, "Anonymous"); // an empty alias
    EXPECT_EQ(m.FindPal(c)->Name, "Anonymous"); // a blank alias
}

TEST_F(PalManTest, AliasesRoundTripThroughPalnamesDat) {
    const std::string a = hexOf('a'), b = hexOf('b');
    // The shadowed second line and the dashless line must survive the rewrite.
    writeFile(palFile(), a + "-Old\r\n" + a + "-Shadowed\r\nno dash here\n");
    addUser('a', "Alice", 1);
    addUser('b', "Bob", 1);
    scriptPals({uid('a'), uid('b')});
    {
        TKAV2PalMan m;
        m.Refresh();
        // The first line for a uid is the one replaced; CR and LF cannot start a new line.
        EXPECT_TRUE(m.SetPalAlias(a, "Al-ice | the\r\nfirst\n"));
        EXPECT_EQ(m.FindPal(a)->Name, "Al-ice | thefirst");
        EXPECT_TRUE(m.SetPalAlias(b, "Bobby"));
        EXPECT_TRUE(m.SetPalAlias(b, "Bob")); // the engine's own name: the alias goes
        EXPECT_EQ(m.FindPal(b)->Name, "Bob");
        // No pal 'z': false and no change.
        EXPECT_FALSE(m.SetPalAlias(hexOf('z'), "Nobody"));
        // StoreAlias needs no pal; removing CR and LF from the uid joins two ids into one key.
        m.StoreAlias(hexOf('c') + "\r\n" + hexOf('d'), "x");
    }
    // The first 'a' line is replaced in place, the others copied with CRLF endings (the LF-only
    // line gains a CR), "b"'s line removed, the StoreAlias line appended.
    EXPECT_EQ(readFile(palFile()), a + "-Al-ice | thefirst\r\n" + a + "-Shadowed\r\nno dash here\r\n" +
                                       hexOf('c') + hexOf('d') + "-x\r\n");
    // Written through a temporary file that does not stay behind.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(KWFiles::AppFolder()))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"palnames.dat"});

    TKAV2PalMan again;
    again.Refresh();
    EXPECT_EQ(again.FindPal(a)->Name, "Al-ice | thefirst");
    EXPECT_EQ(again.FindPal(b)->Name, "Bob");
}

// The file is written at each change of the aliases, never at the end of the run.
TEST_F(PalManTest, AManagerThatChangedNoAliasWritesNothing) {
    addUser('a', "Alice", 1);
    scriptPals({uid('a')});
    {
        TKAV2PalMan m;
        m.Refresh();
        // An alias equal to the engine name adds no line, and resetting then changes no name.
        EXPECT_TRUE(m.SetPalAlias(hexOf('a'), "Alice"));
        EXPECT_FALSE(m.ResetPalAlias(hexOf('a')));
    }
    EXPECT_FALSE(fs::exists(palFile()));
}

TEST_F(PalManTest, ResetPalAliasTellsWhetherTheNameChanged) {
    const std::string a = hexOf('a');
    writeFile(palFile(), a + "-Al\r\n");
    addUser('a', "Alice", 1);
    scriptPals({uid('a')});
    TKAV2PalMan m;
    m.Refresh();
    // An unknown pal: false.
    EXPECT_FALSE(m.ResetPalAlias(hexOf('z')));
    // An upper-case text finds the pal but not its alias line.
    EXPECT_TRUE(m.ResetPalAlias(upper(a)));
    EXPECT_EQ(m.FindPal(a)->Name, "Alice");
    // The line is keyed in lower case, so the upper-case text left it in place.
    EXPECT_EQ(m.Aliases, std::vector<std::string>{a + "-Al"});
    EXPECT_FALSE(m.ResetPalAlias(a)); // the names no longer differ, but the line goes
    EXPECT_THAT(m.Aliases, IsEmpty());
}

TEST_F(PalManTest, DeletePalTellsTheEngineAndDropsTheEntryAndItsAlias) {
    const std::string a = hexOf('a');
    writeFile(palFile(), a + "-Al\r\n");
    addUser('a', "Alice", 1);
    scriptPals({uid('a')});
    TKAV2PalMan m;
    m.Refresh();
    watch(m);
    // Cleared so only the delete's calls are counted.
    dwyco_script::clearLog();

    // The engine answers that 'a' is a pal.
    dwyco_script::queueResult("dwyco_is_pal", 1);
    EXPECT_TRUE(m.DeletePal(a));
    EXPECT_EQ(events, std::vector<std::string>{"remove " + a});
    EXPECT_THAT(m.Pals, IsEmpty());
    EXPECT_THAT(m.Aliases, IsEmpty());
    auto del = dwyco_script::calls("dwyco_pal_delete");
    ASSERT_EQ(del.size(), 1u);
    EXPECT_EQ(del[0].arg("uid"), a);
    EXPECT_EQ(del[0].arg("len_uid"), "10");

    // Not a pal to the engine nor listed here: asked, nothing deleted.
    dwyco_script::clearLog();
    dwyco_script::queueResult("dwyco_is_pal", 0);
    // Neither in Pals nor a pal to the engine: one query, then false.
    EXPECT_FALSE(m.DeletePal(a));
    EXPECT_EQ(dwyco_script::calls("dwyco_is_pal").size(), 1u);
    EXPECT_THAT(dwyco_script::calls("dwyco_pal_delete"), IsEmpty());
}

TEST_F(PalManTest, RemoveNetworkPalsDropsOnlyThatNetworksPals) {
    const std::string a = hexOf('a'), b = hexOf('b'), c = hexOf('c');
    writeFile(palFile(), b + "-Bee\r\n" + c + "-Sea\r\n");
    addUser('a', "A", 1);
    addUser('b', "B", 1);
    addUser('c', "C", 1);
    scriptPals({uid('a'), uid('b'), uid('c')});
    TKAV2PalMan m;
    m.Refresh();
    watch(m);
    dwyco_script::clearLog();
    // Asked from the last pal to the first; only the low 7 bits name the network.
    dwyco_script::queueResult("dwyco_pal_type", 3);        // c
    dwyco_script::queueResult("dwyco_pal_type", 0x80 | 3); // b
    dwyco_script::queueResult("dwyco_pal_type", 1);        // a
    // Network 3: "c" (3) and "b" (0x80 | 3, low 7 bits 3) go, "a" (1) stays, and "b"'s and "c"'s
    // aliases go with them.
    m.RemoveNetworkPals(3);
    EXPECT_EQ(events, (std::vector<std::string>{"remove " + c, "remove " + b}));
    EXPECT_EQ(palIds(m), std::vector<std::string>{a});
    EXPECT_THAT(m.Aliases, IsEmpty());
    const auto types = dwyco_script::calls("dwyco_pal_type");
    ASSERT_EQ(types.size(), 3u);
    EXPECT_EQ(types[0].arg("uid"), c);
    EXPECT_THAT(dwyco_script::calls("dwyco_pal_delete"), IsEmpty()); // the engine is not told
}

TEST_F(PalManTest, OperationsCallTheEngineWithTheUserId) {
    const std::string a = hexOf('a');
    TKAV2PalMan m;
    // Upper-case hex is accepted; the call carries the same 10 bytes as the lower-case text.
    m.AddPal(upper(a));
    EXPECT_EQ(only("dwyco_pal_add").text(), "dwyco_pal_add(uid=" + a + ", len_uid=10)");
    EXPECT_EQ(dwyco_script::calls("dwyco_pal_get_list").size(), 1u); // then a refresh

    dwyco_script::clearLog();
    // An external pal goes to the engine with its network, then the list is refreshed.
    m.AddExternalPal(3, "someone@example.org", "Some One");
    EXPECT_EQ(only("dwyco_eim_pal_add").arg("network"), "3");
    EXPECT_EQ(dwyco_script::calls("dwyco_pal_get_list").size(), 1u);

    dwyco_script::clearLog();
    m.PalRelogin();
    EXPECT_EQ(only("dwyco_pal_relogin").name, "dwyco_pal_relogin");

    dwyco_script::clearLog();
    dwyco_script::queueResult("dwyco_pal_type", 4);
    EXPECT_EQ(m.GetPalType(a), 4);
    EXPECT_EQ(only("dwyco_pal_type").arg("uid"), a);

    dwyco_script::clearLog();
    dwyco_script::queueResult("dwyco_make_special_zap_composition", 17);
    // Revoking also sends a special composition of kind 2 with no uid, then sends composition 17,
    // the id the engine returned, to the one recipient with empty text.
    m.RevokePalAuthorization(a);
    EXPECT_EQ(only("dwyco_revoke_pal_auth").arg("uid"), a);
    const auto special = only("dwyco_make_special_zap_composition");
    EXPECT_EQ(special.arg("kind"), "2");
    EXPECT_EQ(special.arg("len_uid"), "0");
    const auto send = only("dwyco_zap_send");
    EXPECT_EQ(send.arg("comp_id"), "17");
    EXPECT_EQ(send.arg("count"), "1");
    EXPECT_EQ(send.arg("recipients[0]"), a);
    EXPECT_EQ(send.arg("text"), "");

    dwyco_script::clearLog();
    m.RegisterPalAuthCallback();
    EXPECT_EQ(only("dwyco_set_pal_auth_callback").arg("cb"), dwyco_script::fn(&TKAV2PalMan::PalAuthCallback));

    // Texts that are not a user id reach no engine call.
    dwyco_script::clearLog();
    // Empty, blank, 19 hex digits, 21 hex digits, and non-hex text.
    for (const std::string& bad :
         {std::string(), std::string("   "), a.substr(1), a + "0", "zz" + a.substr(2)}) {
        m.AddPal(bad);
        m.RevokePalAuthorization(bad);
        m.SetPalVisibility(bad, 1);
        EXPECT_EQ(m.GetPalVisibility(bad), 0);
        EXPECT_FALSE(m.DeletePal(bad));
    }
    EXPECT_THAT(dwyco_script::calls(), IsEmpty());
}

TEST_F(PalManTest, VisibilityMapsToTheEngineFlags) {
    const std::string a = hexOf('a');
    TKAV2PalMan m;
    struct Case {
        int visibility;
        std::vector<std::string> calls;
    };
    // 0 clears both flags, 1 sets always, 2 sets never, and any other value calls nothing.
    const std::vector<Case> cases = {
        {0,
         {"dwyco_never_visible(uid=" + a + ", len_uid=10, on=0)",
          "dwyco_always_visible(uid=" + a + ", len_uid=10, on=0)"}},
        {1, {"dwyco_always_visible(uid=" + a + ", len_uid=10, on=1)"}},
        {2, {"dwyco_never_visible(uid=" + a + ", len_uid=10, on=1)"}},
        {3, {}},
        {-1, {}},
    };
    for (const auto& c : cases) {
        dwyco_script::clearLog();
        m.SetPalVisibility(a, c.visibility);
        std::vector<std::string> got;
        for (const auto& call : dwyco_script::calls())
            got.push_back(call.text());
        EXPECT_EQ(got, c.calls) << c.visibility;
    }

    struct Query {
        int always, never, expected;
    };
    // A never flag wins: with both set the answer is 2, and any non-zero result, such as 5, counts
    // as set.
    for (const Query q : {Query{0, 0, 0}, Query{1, 0, 1}, Query{0, 5, 2}, Query{1, 1, 2}}) {
        dwyco_script::queueResult("dwyco_is_always_visible", q.always);
        dwyco_script::queueResult("dwyco_is_never_visible", q.never);
        EXPECT_EQ(m.GetPalVisibility(a), q.expected) << q.always << q.never;
    }
}

TEST_F(PalManTest, VisibilityOneAfterTwoLeavesBothFlagsSet) {
    ASSERT_TRUE(dwyco_init());
    const std::string a = hexOf('a');
    TKAV2PalMan m;
    // Setting 1 after 2 turns always on but leaves never on, so GetPalVisibility still reports 2;
    // only 0 clears both.
    m.SetPalVisibility(a, 2);
    m.SetPalVisibility(a, 1);
    EXPECT_EQ(dwyco_is_always_visible(uid('a').data(), 10), 1);
    EXPECT_EQ(dwyco_is_never_visible(uid('a').data(), 10), 1);
    EXPECT_EQ(m.GetPalVisibility(a), 2);
    m.SetPalVisibility(a, 0);
    EXPECT_EQ(m.GetPalVisibility(a), 0);
}

TEST_F(PalManTest, PalAuthorizationSettingReachesTheEngineOnlyWhileLoggedIn) {
    TKAV2PalMan m;
    // Not logged in: no engine call, and the setting is not kept either.
    m.SetRequirePalAuthorization(true);
    EXPECT_THAT(dwyco_script::calls("dwyco_set_pal_auth_state"), IsEmpty());
    EXPECT_FALSE(m.RequirePalAuthorization());

    m.LoggedIn = true;
    m.SetRequirePalAuthorization(true);
    m.SetRequirePalAuthorization(false);
    const auto set = dwyco_script::calls("dwyco_set_pal_auth_state");
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set[0].arg("required"), "1");
    EXPECT_EQ(set[1].arg("required"), "0");
    // A non-null callback with argument 0.
    EXPECT_NE(set[0].arg("cb"), "0");
    EXPECT_EQ(set[0].arg("arg"), "0");
}

TEST_F(PalManTest, PalAuthCallbackRaisesPalAuthRequired) {
    std::vector<std::string> asked;
    {
        TKAV2PalMan m;
        // The manager registers itself in the global PalMan while it lives.
        EXPECT_EQ(PalMan, &m);
        m.OnPalAuthRequired = [&](const std::string& id, const std::string& name) {
            asked.push_back(id + "/" + name);
        };
        m.RegisterPalAuthCallback();
        // Trigger::now delivers at once; without it the request waits for the next
        // dwyco_service_channels step, as 'd' does. Kind 2 and a 9-byte id raise nothing, and the
        // name is empty as no uid info is scripted.
        dwyco_script::palAuthRequest(uid('a'), 1, dwyco_script::Trigger::now());
        dwyco_script::palAuthRequest(uid('b'), 2, dwyco_script::Trigger::now()); // other kinds are ignored
        dwyco_script::palAuthRequest(std::string(9, 'c'), 1, dwyco_script::Trigger::now()); // no uid
        dwyco_script::palAuthRequest(uid('d'), 1); // at the next step
        int pending = 0;
        dwyco_service_channels(&pending);
    }
    EXPECT_EQ(asked, (std::vector<std::string>{hexOf('a') + "/", hexOf('d') + "/"}));
    // The manager is gone: a late callback finds no one.
    EXPECT_EQ(PalMan, nullptr);
    dwyco_script::palAuthRequest(uid('e'), 1, dwyco_script::Trigger::now());
    EXPECT_EQ(asked.size(), 2u);
}

// Raised inside the service step, the question waits in the queue until the step is over. MSN's
// request means the contact added the user: it names the contact by address and name.
TEST_F(PalManTest, WithAQueueTheRequestIsAskedAfterTheServiceStepOncePerUser) {
    std::vector<std::string> asked;
    TKAV2PalMan m;
    TkavioPromptQueue q;
    // With Prompts set, requests raised during the service step are queued and asked by q.Run.
    m.Prompts = &q;
    m.OnPalAuthRequired = [&](const std::string& id, const std::string& name) {
        asked.push_back("auth " + id + " " + name);
    };
    m.OnContactAddedYou = [&](const std::string& id, const std::string& address, const std::string& name) {
        asked.push_back("added you " + id + " " + address + " " + name);
    };
    m.RegisterPalAuthCallback();
    dwyco_script::setOutList("dwyco_uid_to_info", "return",
                             dwyco_script::ListBuilder()
                                 .text("000", "Carol <b>C</b>")
                                 .text("001", "MSN")
                                 .text("002", "carol@example.com")
                                 .rows());
    // The one queued MSN result goes to the first request, 'c', which becomes OnContactAddedYou
    // with the address from cell "002"; 'a' gets an ordinary authorization question.
    dwyco_script::queueResult("dwyco_pal_type", DWYCO_EIM_MSN);
    dwyco_script::palAuthRequest(uid('c'), 1);
    dwyco_script::palAuthRequest(uid('a'), 1);
    // The same user again while the first question waits: not asked twice.
    dwyco_script::palAuthRequest(uid('a'), 1);
    int pending = 0;
    dwyco_service_channels(&pending);
    EXPECT_TRUE(asked.empty());

    q.Run();
    // The name reaches the handlers as given, markup included.
    EXPECT_EQ(asked,
              (std::vector<std::string>{"added you " + hexOf('c') + " carol@example.com Carol <b>C</b>",
                                        "auth " + hexOf('a') + " Carol <b>C</b>"}));
}

TEST_F(PalManTest, EachAddedYouAnswerGoesToTheEngineAsWhatItSays) {
    TKAV2PalMan m;
    dwyco_script::setOutList("dwyco_uid_to_info", "return",
                             dwyco_script::ListBuilder()
                                 .text("000", "Carol C")
                                 .text("001", "MSN")
                                 .text("002", "carol@example.com")
                                 .rows());
    // setResult rather than a queue, so every pal type query answers MSN.
    dwyco_script::setResult("dwyco_pal_type", DWYCO_EIM_MSN);
    const std::string c = hexOf('c');

    dwyco_script::clearLog();
    // Allow sends kind 3 and Block kind 2, the same kind as a revocation; AddPal adds an external
    // pal on network 3 with the address and nick from the uid info, and sends nothing.
    m.AnswerAddedYou(c, TKAV2PalMan::TAddedYouAnswer::Allow);
    EXPECT_EQ(only("dwyco_make_special_zap_composition").arg("kind"), "3");
    EXPECT_EQ(only("dwyco_zap_send").arg("recipients[0]"), c);

    dwyco_script::clearLog();
    m.AnswerAddedYou(c, TKAV2PalMan::TAddedYouAnswer::Block);
    EXPECT_EQ(only("dwyco_make_special_zap_composition").arg("kind"), "2");
    EXPECT_EQ(only("dwyco_zap_send").arg("recipients[0]"), c);

    dwyco_script::clearLog();
    m.AnswerAddedYou(c, TKAV2PalMan::TAddedYouAnswer::AddPal);
    const auto add = only("dwyco_eim_pal_add");
    EXPECT_EQ(add.arg("network"), "3");
    EXPECT_EQ(add.arg("screen_name"), "carol@example.com");
    EXPECT_EQ(add.arg("nick"), "Carol C");
    EXPECT_THAT(dwyco_script::calls("dwyco_zap_send"), IsEmpty());
}

} // namespace

namespace {

// An exception from the handler must not leave the engine's C callback.
TEST_F(PalManTest, AThrowingPalAuthHandlerStaysOutOfTheEngine) {
    TKAV2PalMan m;
    m.OnPalAuthRequired = [](const std::string&, const std::string&) { throw std::runtime_error("handler"); };
    // Called directly with the raw 10-byte uid and kind 1, as the engine would.
    EXPECT_NO_THROW(TKAV2PalMan::PalAuthCallback(uid('a').data(), 10, 1));
}

} // namespace
