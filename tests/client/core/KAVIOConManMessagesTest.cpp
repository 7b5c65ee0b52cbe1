/*
 * Drives the connection manager's message handling against the scripted engine: the inbox scan
 * inside the service step, date and body parsing, saved messages, playback, compositions and
 * answers. Ann and Bob are made known as directory users before any manager exists. Each test
 * injects messages with receive and steps the manager with service or serviceUntilIdle. It then
 * reads the outcome from the inbox index, the engine's call log and the collected debug lines.
 * wire counts new-message announcements and records server-message statuses. listedBesides reads
 * the engine's own unsaved list, so a test can state the index order it expects without depending
 * on arrival order.
 */
#include "KAVIOConManFixture.h"
#include "kavioInbox.h"
#include "kavioPalMan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using conman_test::ConManFixture;
using dwyco_script::ListBuilder;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::MatchesRegex;
using ::testing::Not;

// Ten-byte user ids made of one repeated byte, each paired with the hex spelling the manager uses
// for uids. kAnn and kBob are known from SetUp, kStranger only once a test adds it, and kCreator
// only in the forwarding test.
const std::string kAnn(10, '\x11');
const std::string kAnnHex = "11111111111111111111";
const std::string kBob(10, '\x22');
const std::string kBobHex = "22222222222222222222";
const std::string kStranger(10, '\x33');
const std::string kStrangerHex = "33333333333333333333";
const std::string kCreator(10, '\x44');
const std::string kCreatorHex = "44444444444444444444";

// Registers a directory user with the scripted engine. The comment is derived from the name, which
// is why Ann's description reads "about Ann" in the user-info test.
void addUser(const std::string& uid, const std::string& name, const std::string& location) {
    dwyco_script::DirectoryUser u;
    u.uid = uid;
    u.name = name;
    u.location = location;
    u.comment = "about " + name;
    dwyco_script::addDirectoryUser(u);
}

// Delivers a message with text "hi" at the current trigger time and returns the engine's id for
// it. A specialKind of -1 is the value the special-kinds table treats as not special. A non-empty
// attachment gives the message a recording to play.
std::string receive(const std::string& from, int specialKind = -1, const std::string& attachment = "") {
    dwyco_script::IncomingMessage in;
    in.uid = from;
    in.text = "hi";
    in.specialKind = specialKind;
    in.attachment = attachment;
    return dwyco_script::receiveMessage(in, dwyco_script::Trigger::now());
}

// Ann and Bob are added in SetUp so that the first scan can resolve their names and locations.
class ConManMessagesTest : public ConManFixture {
protected:
    void SetUp() override {
        ConManFixture::SetUp();
        addUser(kAnn, "Ann", "Paris");
        addUser(kBob, "Bob", "Oslo");
    }

    // Each announcement adds one to announced_. Each server-message status is stored as "status
    // id", for example "5 <id>" after a download finishes.
    void wire(TKAV2ConMan& m) {
        m.OnNewQuickMessage = [this](TKAV2ConMan*) { ++announced_; };
        m.OnServerMessageStatus = [this](int, int status, const std::string& id) {
            statuses_.push_back(std::to_string(status) + " " + id);
        };
    }

    // The counters are wired only after started() returns, so the start-up login work never counts
    // towards announcements or statuses.
    TKAV2ConMan& wired() {
        TKAV2ConMan& m = started();
        wire(m);
        return m;
    }

    // Steps until the manager reports done, capped at ten steps so that a manager that never
    // settles fails the assertions instead of hanging.
    void serviceUntilIdle() {
        for (int i = 0; i < 10 && !service(*man_); ++i) {
        }
    }

    // Null when the index holds no entry with this id, which is how the tests check purges, saves
    // and deletions.
    TkavioMessageItem* entry(const std::string& id) { return man_->Inbox->Messages.FindByID(id); }

    // The ids of the index, in its order.
    std::vector<std::string> indexed() const {
        std::vector<std::string> ids;
        for (int i = 0; i < man_->Inbox->Messages.Count(); ++i)
            ids.push_back(man_->Inbox->Messages[i].ID);
        return ids;
    }

    // The engine's unsaved messages in the order it lists them, less those in before.
    static std::vector<std::string> listedBesides(const std::vector<std::string>& before = {}) {
        // Reads column "002" of each row as the message id, the same column the hand-built rows in
        // the date test use for ids; rows without it are skipped. Ids found in before are dropped,
        // so after a batch only the newcomers remain, in the engine's order. The list is released
        // before returning.
        DWYCO_LIST raw = nullptr;
        dwyco_get_unsaved_messages(&raw, nullptr, 0);
        int rows = 0, cols = 0;
        dwyco_list_numelems(raw, &rows, &cols);
        std::vector<std::string> ids;
        for (int row = 0; row < rows; ++row) {
            const char* value = nullptr;
            int len = 0, type = 0;
            if (!dwyco_list_get(raw, row, "002", &value, &len, &type))
                continue;
            std::string id(value, static_cast<size_t>(len));
            if (std::find(before.begin(), before.end(), id) == before.end())
                ids.push_back(std::move(id));
        }
        dwyco_list_release(raw);
        return ids;
    }

    // Matches the debug lines of a message scan.
    static auto Scanned() { return Contains(std::string("Getting Unread Messages...")); }

    // Announcement count, reset by tests that check it per case.
    int announced_ = 0;
    std::vector<std::string> statuses_;
};

// ---- The scan in the service step ----------------------------------------------------------

TEST_F(ConManMessagesTest, TheFirstScanMergesTheIndexAndPurgesWhatTheEngineNoLongerHas) {
    // make rather than started, so the first scan runs inside serviceUntilIdle while the index
    // already holds entries imported before any scan.
    TKAV2ConMan& m = make();
    wire(m);
    ASSERT_TRUE(m.Initialize(true, nullptr));
    const std::string id = receive(kAnn);
    // As imported from an old index: read, but not yet resolved.
    TkavioMessageItem imported;
    // Read state 2 with nothing resolved: the scan must fill in name, location, date and Current
    // but keep the read state.
    imported.ID = id;
    imported.SetReadState(2);
    m.Inbox->Messages.AddOrUpdate(imported);
    // The engine never lists this id, so the first scan purges it; that purge is the single item
    // in the "Items Purged: 1" line.
    TkavioMessageItem gone;
    gone.ID = "gone";
    gone.Resolved = true;
    gone.OriginalDate = "2020/01/01 00:00:00";
    m.Inbox->Messages.AddOrUpdate(gone);

    serviceUntilIdle();

    ASSERT_NE(entry(id), nullptr);
    EXPECT_EQ(entry("gone"), nullptr);
    EXPECT_TRUE(entry(id)->Resolved);
    EXPECT_TRUE(entry(id)->Current);
    EXPECT_EQ(entry(id)->UserName, "Ann");
    EXPECT_EQ(entry(id)->Location, "Paris");
    EXPECT_EQ(entry(id)->ReadState, 2) << "the imported read state stays";
    EXPECT_THAT(entry(id)->OriginalDate,
                MatchesRegex("[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"));
    EXPECT_THAT(debug_, Contains("Inbox, Items Purged: 1"));
    EXPECT_FALSE(m.FirstMessageScan);
    EXPECT_TRUE(m.Inbox->Purged());
    EXPECT_EQ(announced_, 1);
    // The scan consumes the engine's rescan flag and leaves it at 0.
    EXPECT_EQ(dwyco_get_rescan_messages(), 0);

    // Listed again (a deletion the engine did not take has the next scan list every message), a
    // resolved entry is only marked current; nothing is purged a second time.
    entry(id)->UserName = "kept";
    // The changed name and the cleared Current flag tell whether the relisting rewrites a resolved
    // entry or only marks it current again.
    entry(id)->Current = false;
    m.DeleteUnsavedMessage("nosuchid");
    debug_.clear();
    const std::string second = receive(kAnn);
    serviceUntilIdle();
    EXPECT_EQ(entry(id)->UserName, "kept");
    EXPECT_TRUE(entry(id)->Current);
    ASSERT_NE(entry(second), nullptr);
    // A newly scanned message starts at read state 1, unlike the imported 2.
    EXPECT_EQ(entry(second)->ReadState, 1);
    EXPECT_EQ(announced_, 2);
    EXPECT_THAT(debug_, Not(Contains(MatchesRegex("Inbox, Items Purged.*"))));
}

TEST_F(ConManMessagesTest, TheServiceStepRebuildsTheIndexOnlyWhenSomethingAsks) {
    struct Case {
        const char* name;
        bool engineFlag;
        bool messageCenter;
        bool newMessage;
        bool rebuilt;
    };
    // Each row sets the engine's rescan flag and the message-center flag, says whether a message
    // arrives, and says whether a scan must follow. The engine flag alone does not force a scan:
    // row two sets it with nothing new and expects none. Whenever the flag is set, the manager
    // still clears it with exactly one set call.
    const std::vector<Case> cases = {
        {"nothing asked", false, false, false, false},
        {"engine flag, nothing new", true, false, false, false},
        {"engine flag, message center shown", true, true, false, true},
        {"new message", true, false, true, true},
    };
    TKAV2ConMan& m = wired();
    for (const auto& c : cases) {
        if (c.newMessage)
            receive(kBob);
        dwyco_set_rescan_messages(c.engineFlag ? 1 : 0);
        m.MessageCenterShown = c.messageCenter;
        // The log is cleared after the test's own set call, so the count below holds only calls
        // made by the manager.
        dwyco_script::clearLog();
        debug_.clear();
        service(m);
        if (c.rebuilt)
            EXPECT_THAT(debug_, Scanned()) << c.name;
        else
            EXPECT_THAT(debug_, Not(Scanned())) << c.name;
        // Whether the user list is reloaded is checked against the rebuilt column for every row.
        EXPECT_EQ(countOf("dwyco_load_users") > 0, c.rebuilt)
            << c.name << ": the user list is reloaded first";
        EXPECT_EQ(countOf("dwyco_set_rescan_messages"), c.engineFlag ? 1u : 0u) << c.name;
        EXPECT_EQ(dwyco_get_rescan_messages(), 0) << c.name;
    }
}

TEST_F(ConManMessagesTest, ManyArrivingBetweenTwoScansReachTheIndexOnceInTheEnginesOrder) {
    TKAV2ConMan& m = wired();
    std::vector<std::string> told;
    m.Inbox->OnNewMessage = [&](const TkavioMessageItem& e) { told.push_back(e.ID); };
    std::vector<std::string> expected;
    for (int batch = 0; batch < 3; ++batch) {
        // i % 3 == 0 picks Bob, giving 14 Bob and 26 Ann messages per batch of 40.
        for (int i = 0; i < 40; ++i)
            receive(i % 3 ? kAnn : kBob);
        // Within a batch the engine's order (by date, then id), not the order they came in.
        const std::vector<std::string> came = listedBesides(expected);
        // listedBesides leaves out the ids of earlier batches, so exactly the 40 new ones remain.
        ASSERT_EQ(came.size(), 40u);
        expected.insert(expected.end(), came.begin(), came.end());
        // Clearing here limits the call count below to the manager's own scan.
        dwyco_script::clearLog();
        service(m);
        EXPECT_EQ(indexed(), expected) << "batch " << batch;
        EXPECT_EQ(countOf("dwyco_get_unsaved_messages"), 0u) << "the scan lists what came, not what waits";
    }
    EXPECT_EQ(told, expected);
    // Three batches of 40 from known senders: 120 announcements and 120 unsaved messages.
    EXPECT_EQ(announced_, 120);
    EXPECT_EQ(m.GetUnsavedCount(), 120);

    // Nothing new: a scan that the message center asks for adds nothing.
    m.MessageCenterShown = true;
    // With both flags set the scan runs, and its count of 120 shows it saw every message but added
    // none.
    dwyco_set_rescan_messages(1);
    debug_.clear();
    service(m);
    EXPECT_THAT(debug_, Scanned());
    EXPECT_THAT(debug_, Contains("  Unread Messages Count = 120"));
    EXPECT_EQ(indexed(), expected);
    EXPECT_EQ(announced_, 120);
}

TEST_F(ConManMessagesTest, MessagesSavedOrDeletedBetweenScansLeaveTheIndexInStepWithTheEngine) {
    TKAV2ConMan& m = wired();
    const std::string kept = receive(kAnn);
    const std::string saved = receive(kAnn);
    const std::string deleted = receive(kBob);
    // The first scan indexes all three messages before the changes made between scans.
    service(m);
    ASSERT_EQ(m.Inbox->Messages.Count(), 3);

    // Between two scans: two indexed ones are saved and deleted through the manager, four come,
    // and two of those are saved and deleted before any scan saw them.
    EXPECT_EQ(m.SaveMessage(saved), 1);
    m.DeleteUnsavedMessage(deleted);
    // Taken after the manager's save and delete but before the four arrive, so came below holds
    // only those of the four that survive.
    const std::vector<std::string> before = listedBesides();
    const std::string stays = receive(kBob);
    const std::string savedUnseen = receive(kAnn);
    const std::string deletedUnseen = receive(kAnn);
    const std::string alsoStays = receive(kBob);
    ASSERT_EQ(dwyco_save_message(savedUnseen.c_str()), 1);
    ASSERT_EQ(dwyco_delete_unsaved_message(deletedUnseen.c_str()), 1);
    // Two of the four were saved or deleted directly on the engine, leaving two.
    const std::vector<std::string> came = listedBesides(before);
    ASSERT_EQ(came.size(), 2u);
    debug_.clear();
    service(m);
    // kept stays first. saved and deleted are gone, the two survivors follow in the engine's
    // order, and the two removed before any scan never appear.
    EXPECT_EQ(indexed(), (std::vector<std::string>{kept, came[0], came[1]}));
    EXPECT_THAT(came, ::testing::UnorderedElementsAre(stays, alsoStays));
    EXPECT_THAT(debug_, Contains("  Unread Messages Count = 3"));
    // Three announcements at the first scan plus two now; messages removed before any scan saw
    // them are never announced.
    EXPECT_EQ(announced_, 5);

    // The engine does not save a message it still holds on the server: gone from the index, it
    // comes back at the next scan as any message the engine lists.
    dwyco_script::IncomingMessage in;
    in.uid = kAnn;
    // onServer makes this a message the engine still holds on the server, so SaveMessage returns 0
    // and the entry leaves the index.
    in.onServer = true;
    const std::string held = dwyco_script::receiveMessage(in, dwyco_script::Trigger::now());
    service(m);
    ASSERT_NE(entry(held), nullptr);
    EXPECT_EQ(m.SaveMessage(held), 0);
    EXPECT_EQ(entry(held), nullptr);
    const std::string last = receive(kBob);
    service(m);
    ASSERT_NE(entry(held), nullptr);
    // Back in the index at read state 5, the same state the special-kinds test sees for a fetched
    // message while it downloads.
    EXPECT_EQ(entry(held)->ReadState, 5);
    EXPECT_NE(entry(last), nullptr);
    // Five entries: kept, the two survivors, held and last.
    EXPECT_EQ(m.Inbox->Messages.Count(), 5);
    EXPECT_EQ(m.GetUnsavedCount(), 5);
}

TEST_F(ConManMessagesTest, AnUnknownSenderIsSkippedAndScannedAgainUntilKnown) {
    TKAV2ConMan& m = wired();
    const std::string id = receive(kStranger);
    service(m);
    // The unknown sender's message is neither indexed nor announced. RescanPending records that it
    // must be scanned again, while the engine's flag is still cleared.
    EXPECT_EQ(entry(id), nullptr);
    EXPECT_TRUE(m.RescanPending);
    EXPECT_EQ(announced_, 0);
    EXPECT_EQ(dwyco_get_rescan_messages(), 0);

    // Nothing new of users: the unknown sender is not looked up at every step.
    debug_.clear();
    service(m);
    EXPECT_THAT(debug_, Not(Scanned()));

    // The engine does not ask again, but has news of users: the pending rescan runs.
    dwyco_set_refresh_users(1);
    service(m);
    EXPECT_THAT(debug_, Scanned());
    // A user refresh alone does not make the stranger known, so the message stays out.
    EXPECT_EQ(entry(id), nullptr);

    // Others' messages that come meanwhile are indexed; the unknown sender's still wait.
    const std::string fromAnn = receive(kAnn);
    service(m);
    EXPECT_NE(entry(fromAnn), nullptr);
    EXPECT_EQ(entry(id), nullptr);
    // Ann's later message is indexed on its own, and the rescan stays pending for the stranger.
    EXPECT_TRUE(m.RescanPending);

    // Known at last: its first message goes before those that came after it, which follow in the
    // engine's order, whoever sent them; each once.
    for (int i = 0; i < 4; ++i) {
        receive(kStranger);
        receive(kAnn);
    }
    // The order expected is Ann's earlier message, then the stranger's first, then the eight
    // newcomers in the engine's order.
    std::vector<std::string> expected{fromAnn, id};
    const std::vector<std::string> came = listedBesides(expected);
    expected.insert(expected.end(), came.begin(), came.end());
    // Adding the user before the step lets the pending rescan resolve all five of the stranger's
    // messages in one scan.
    addUser(kStranger, "Zed", "Rome");
    service(m);
    EXPECT_EQ(indexed(), expected);
    ASSERT_NE(entry(id), nullptr);
    EXPECT_EQ(entry(id)->UserName, "Zed");
    EXPECT_FALSE(m.RescanPending);
    // One announcement for Ann's earlier message, plus the stranger's five and Ann's four now: 10.
    EXPECT_EQ(announced_, 10);

    debug_.clear();
    service(m);
    EXPECT_THAT(debug_, Not(Scanned()));
}

TEST_F(ConManMessagesTest, SpecialKindsDecideAnnouncingAndDownloading) {
    struct Case {
        int kind;
        bool announcedAtScan;
        bool fetched;
        bool announcedWhenDownloaded;
    };
    // For each kind: whether the scan announces it, whether the manager fetches it from the
    // server, and whether the finished download announces it. Kinds 1 to 3 are fetched, and only
    // kind 1 is announced after downloading.
    const std::vector<Case> cases = {
        {-1, true, false, false}, {0, true, false, false}, {1, false, true, true},  {2, false, true, false},
        {3, false, true, false},  {4, true, false, false}, {5, true, false, false},
    };
    TKAV2ConMan& m = wired();
    for (const auto& c : cases) {
        const std::string label = "kind " + std::to_string(c.kind);
        announced_ = 0;
        statuses_.clear();
        dwyco_script::clearLog();
        const std::string id = receive(kAnn, c.kind);
        service(m);
        ASSERT_NE(entry(id), nullptr) << label;
        EXPECT_EQ(announced_, c.announcedAtScan ? 1 : 0) << label;
        EXPECT_EQ(entry(id)->IsSpecial, c.kind != -1) << label;
        // During the fetch the entry shows read state 5 and Kind 1. Once downloaded, these return
        // to 1 and 0, and SpecialKind keeps the kind.
        EXPECT_EQ(entry(id)->ReadState, c.fetched ? 5 : 1) << label;
        EXPECT_EQ(entry(id)->Kind, c.fetched ? 1 : 0) << label;
        EXPECT_EQ(countOf("dwyco_fetch_server_message"), c.fetched ? 1u : 0u) << label;

        serviceUntilIdle();
        if (c.fetched) {
            // A fetched message reports exactly one status, 5, for its id.
            EXPECT_THAT(statuses_, ElementsAre("5 " + id)) << label;
            EXPECT_EQ(entry(id)->ReadState, 1) << label;
            EXPECT_EQ(entry(id)->Kind, 0) << label;
            EXPECT_EQ(entry(id)->SpecialKind, c.kind) << label;
            EXPECT_THAT(debug_,
                        Contains(MatchesRegex("Message_Download, ID: [0-9]+ MsgID: \"" + id + "\" OK")));
        }
        EXPECT_EQ(announced_, (c.announcedAtScan ? 1 : 0) + (c.announcedWhenDownloaded ? 1 : 0)) << label;
        // No kind in this table reaches pal-authorisation handling.
        EXPECT_EQ(countOf("dwyco_handle_pal_auth"), 0u) << label;
    }
}

TEST_F(ConManMessagesTest, ADownloadedGrantIsHandledAndARevocationDropsThePalAndTheMessage) {
    TKAV2ConMan& m = wired();
    m.PalMan->AddPal(kAnnHex);
    m.PalMan->Refresh();
    ASSERT_NE(m.PalMan->FindPal(kAnnHex), nullptr);

    // Each message is received as kind 2 so that the scan fetches it. The queued result makes the
    // downloaded message report kind 5 or 6 to the manager. Kind 5 is handled as a grant (add 1)
    // that keeps both the pal and the message. Kind 6 is handled as a revocation that deletes the
    // pal and the unsaved message.
    for (int kind : {5, 6}) {
        dwyco_script::clearLog();
        const std::string id = receive(kAnn, 2);
        service(m); // the scan starts the download
        ASSERT_EQ(countOf("dwyco_fetch_server_message"), 1u);
        dwyco_script::queueResult("dwyco_is_special_message", kind);
        serviceUntilIdle();
        const auto auth = only("dwyco_handle_pal_auth");
        EXPECT_EQ(auth.arg("msg_id"), id);
        if (kind == 5) {
            EXPECT_EQ(auth.arg("add"), "1");
            EXPECT_NE(entry(id), nullptr);
            EXPECT_NE(m.PalMan->FindPal(kAnnHex), nullptr);
        } else {
            EXPECT_EQ(auth.arg("add"), "0");
            EXPECT_EQ(only("dwyco_pal_delete").arg("uid"), kAnnHex);
            EXPECT_EQ(m.PalMan->FindPal(kAnnHex), nullptr);
            EXPECT_EQ(only("dwyco_delete_unsaved_message").arg("msg_id"), id);
            EXPECT_EQ(entry(id), nullptr);
        }
    }
    // Neither kind is announced, at the scan or after the download.
    EXPECT_EQ(announced_, 0);
}

// ---- Dates and bodies ------------------------------------------------------------------------

TEST_F(ConManMessagesTest, DatesFollowTheDayOfTheYear) {
    struct Case {
        const char* year;
        const char* day;
        const char* hour;
        const char* minute;
        const char* second;
        const char* date;
    };
    // The day is counted from 1. In 2023, day 59 is February 28 and day 60 is March 1, while in
    // 2024 day 60 is February 29. Day 366 of a 365-day year, day 0, a non-numeric year and an
    // empty day all give an empty date, yet the row is still indexed.
    const std::vector<Case> cases = {
        {"2024", "1", "7", "8", "9", "2024/01/01 07:08:09"},
        {"2023", "59", "12", "0", "59", "2023/02/28 12:00:59"},
        {"2023", "60", "23", "59", "0", "2023/03/01 23:59:00"},
        {"2024", "60", "0", "0", "0", "2024/02/29 00:00:00"},
        {"2000", "60", "0", "0", "0", "2000/02/29 00:00:00"},
        // The engine's rule: a year ending in 00 always has a 29th of February.
        {"1900", "60", "0", "0", "0", "1900/02/29 00:00:00"},
        {"2023", "365", "10", "11", "12", "2023/12/31 10:11:12"},
        {"2024", "366", "10", "11", "12", "2024/12/31 10:11:12"},
        {"2023", "366", "0", "0", "0", ""},
        {"2023", "0", "0", "0", "0", ""},
        {"20x3", "5", "0", "0", "0", ""},
        {"2023", "", "0", "0", "0", ""},
    };
    TKAV2ConMan& m = wired();
    // Hand-built rows replace the engine's answer to the since-query. Columns 003000 to 003004
    // carry the year, day, hour, minute and second that the Case fields name.
    ListBuilder rows;
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        rows.row()
            .data("000", kAnn)
            .text("001", "further")
            .text("002", "m" + std::to_string(i))
            .text("003000", c.year)
            .text("003001", c.day)
            .text("003002", c.hour)
            .text("003003", c.minute)
            .text("003004", c.second)
            .text("005", "t");
    }
    // Rows lacking a needed column are skipped.
    rows.row()
        .data("000", kAnn)
        .text("001", "")
        .text("002", "no second")
        .text("003000", "2023")
        .text("003001", "1");
    // This row and the next two, like the one above, lack a needed column or have a sender shorter
    // than ten bytes, so none of them is indexed.
    rows.row().data("000", kAnn).text("002", "no further").text("003000", "2023").text("003001", "1");
    rows.row().text("002", "no sender").text("005", "t");
    rows.row().data("000", std::string(9, '\x11')).text("002", "short sender").text("005", "t");
    dwyco_script::setOutList("dwyco_get_unsaved_messages_since", "list_out", rows.rows());
    // The queued result is the count the manager logs: the table's rows plus the four skipped
    // ones.
    dwyco_script::queueResult("dwyco_get_unsaved_messages_since", static_cast<long long>(cases.size() + 4));

    m.GetUnreadMessages();

    for (size_t i = 0; i < cases.size(); ++i) {
        const TkavioMessageItem* e = entry("m" + std::to_string(i));
        ASSERT_NE(e, nullptr) << i;
        EXPECT_EQ(e->OriginalDate, cases[i].date) << cases[i].year << " day " << cases[i].day;
        EXPECT_EQ(e->FurtherText, "further");
    }
    EXPECT_EQ(m.Inbox->Messages.Count(), static_cast<int>(cases.size()));
    EXPECT_THAT(debug_, Contains("  Unread Messages Count = " + std::to_string(cases.size() + 4)));
}

TEST_F(ConManMessagesTest, ForwardedLayersAreAddedToTheBody) {
    const std::string layerOpen = "<HTML><BODY bgcolor=\"#ffffff\">";
    const std::string header = "Forwarded Message originally created by:";
    const std::string htmlHeader = "<p><b><font face=\"Arial\">" + header + "<br>";
    addUser(kCreator, "Cy & <Co>", "Oslo");
    struct Case {
        const char* name;
        dwyco_script::Rows layers;
        std::string body;
    };
    // Row 0 is the outer message, and each later row is a forwarded layer with its creator in
    // column 001 and its body in 009. A plain outer body joins layers with CRLF text: header, uid
    // and name, then "---". A body with BODY tags gets an HTML header and an escaped name instead,
    // so "Cy & <Co>" becomes "Cy &amp; &lt;Co&gt;". An unknown creator shows as "(Unknown)", and a
    // creator that is no ten-byte id gives an empty uid.
    const std::vector<Case> cases = {
        {"plain outer",
         ListBuilder()
             .row()
             .text("009", "hello")
             .row()
             .data("001", kCreator)
             .text("009", layerOpen + "inner</BODY></HTML>")
             .rows(),
         "hello\r\n\r\n" + header + "\r\n" + kCreatorHex + " (Cy & <Co>)\r\n---\r\ninner"},
        {"rich outer",
         ListBuilder()
             .row()
             .text("009", "<HTML><BODY>outer</BODY></HTML>")
             .row()
             .data("001", kCreator)
             .text("009", layerOpen + "inner</BODY></HTML>")
             .rows(),
         "<HTML><BODY>outer" + htmlHeader + kCreatorHex +
             " (Cy &amp; &lt;Co&gt;)</font></b></p>inner</BODY></HTML>"},
        {"two layers, an unknown creator, no end tag",
         ListBuilder()
             .row()
             .text("009", "<BODY>o</BODY>")
             .row()
             .data("001", kCreator)
             .text("009", "<BODY>one</BODY>")
             .row()
             .data("001", kStranger)
             .text("009", "<BODY x>two")
             .rows(),
         "<BODY>o" + htmlHeader + kCreatorHex + " (Cy &amp; &lt;Co&gt;)</font></b></p>one" + htmlHeader +
             kStrangerHex + " (Unknown)</font></b></p>two</BODY>"},
        {"layer without a body tag or text, creator no id",
         ListBuilder()
             .row()
             .text("009", "x")
             .row()
             .data("001", kCreator)
             .row()
             .data("001", "short")
             .text("009", "bare")
             .rows(),
         "x\r\n\r\n" + header + "\r\n (Unknown)\r\n---\r\nbare"},
    };
    TKAV2ConMan& m = wired();
    for (const auto& c : cases) {
        auto layers = c.layers;
        // The attachment name is set on the outer row only, and every case must report it.
        layers[0].push_back({"003", dwyco_script::Value::text("pic.jpg")});
        dwyco_script::setOutList("dwyco_unsaved_message_to_body", "body_out", layers);
        std::string attachment;
        std::string body;
        debug_.clear();
        m.MessageBodyGetUnread("m1", attachment, body);
        EXPECT_EQ(body, c.body) << c.name;
        EXPECT_EQ(attachment, "pic.jpg") << c.name;
        EXPECT_THAT(debug_, ElementsAre("MessageBodyGetUnread", "  File Attachment: pic.jpg",
                                        "MessageBodyGetUnread Finished."));
    }
}

TEST_F(ConManMessagesTest, AnUnknownMessageIdGivesTheErrorText) {
    TKAV2ConMan& m = wired();
    std::string attachment = "before";
    std::string body;
    m.MessageBodyGetUnread("abc", attachment, body);
    // An id the engine does not know gives this error text with the id in hex. The attachment is
    // left as it was, and the message has no sender uid.
    EXPECT_EQ(body, "Unable to get body text, Invalid Message ID: 616263");
    EXPECT_EQ(attachment, "before");
    EXPECT_EQ(m.GetMessageSenderUid("abc"), "");
}

// ---- Stored messages, users and playback ----------------------------------------------------

TEST_F(ConManMessagesTest, ASavedMessageIsListedReadAndDeleted) {
    TKAV2ConMan& m = wired();
    const std::string id = receive(kAnn);
    service(m);
    ASSERT_NE(entry(id), nullptr);
    EXPECT_EQ(m.GetMessageSenderUid(id), kAnnHex);

    // Saving moves the message out of the unsaved index.
    EXPECT_EQ(m.SaveMessage(id), 1);
    EXPECT_EQ(entry(id), nullptr);

    std::vector<std::string> rows;
    m.OnMessageRow = [&](const std::string& body, const std::string& date, const std::string& msgId,
                         bool sent) {
        rows.push_back(body + "|" + msgId + "|" + (sent ? "sent" : "received") + "|" + date);
    };
    m.OnMessageListDone = [&](TKAV2ConMan*) { rows.push_back("done"); };
    m.GetMessagesForUser(kAnnHex);
    ASSERT_EQ(rows.size(), 2u);
    // One row per saved message, then the done row.
    EXPECT_THAT(rows[0], MatchesRegex("hi\\|" + id + "\\|received\\|[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9:]{8}"));
    EXPECT_EQ(rows[1], "done");

    std::string attachment, sender, body;
    m.MessageBodyGetSaved(id, kAnnHex, attachment, sender, body);
    EXPECT_EQ(body, "hi");
    EXPECT_EQ(sender, "Ann");
    EXPECT_EQ(attachment, "nil") << "the engine's name for no attachment";

    int ui = -1, view = -1;
    debug_.clear();
    // A message without an attachment does not play.
    EXPECT_FALSE(m.PlaySavedMessage(id, kAnnHex, ui, view, false));
    EXPECT_THAT(debug_, ElementsAre("Playing Saved message... ", " Message has no attachment"));

    // An id text that is no user id reaches no engine call.
    dwyco_script::clearLog();
    rows.clear();
    body = "old";
    m.MessageBodyGetSaved(id, "not an id", attachment, sender, body);
    // "1111" is too short to be a user id, so nothing is listed, yet done still fires.
    m.GetMessagesForUser("1111");
    // An empty uid reaches no delete call.
    m.DeleteSavedMessage("", id);
    EXPECT_EQ(body, "");
    EXPECT_EQ(attachment, "nil");
    EXPECT_THAT(rows, ElementsAre("done"));
    EXPECT_THAT(callNames(), ElementsAre());

    m.DeleteSavedMessage(kAnnHex, id);
    EXPECT_EQ(only("dwyco_delete_saved_message").arg("msg_id"), id);
    EXPECT_EQ(m.EmptyTrash(), 1);
    rows.clear();
    m.GetMessagesForUser(kAnnHex);
    // After the deletion the user's list is empty apart from done.
    EXPECT_THAT(rows, ElementsAre("done"));
}

TEST_F(ConManMessagesTest, UserInfoAndDeletingAUsersMessages) {
    TKAV2ConMan& m = wired();
    const std::string fromAnn = receive(kAnn);
    const std::string fromBob = receive(kBob);
    const std::string alsoAnn = receive(kAnn);
    service(m);
    ASSERT_EQ(m.Inbox->Messages.Count(), 3);

    std::string location, description, name = "unchanged";
    EXPECT_TRUE(m.GetUserInfo(kAnnHex, location, description, name));
    EXPECT_EQ(location, "Paris");
    EXPECT_EQ(description, "about Ann");
    EXPECT_EQ(name, "Ann");
    name = "unchanged";
    // An unknown uid returns false and leaves name untouched.
    EXPECT_FALSE(m.GetUserInfo(kStrangerHex, location, description, name));
    EXPECT_EQ(name, "unchanged");

    dwyco_script::clearLog();
    // Deleting Ann drops both of her entries from the index and keeps Bob's.
    m.DeleteUser(kAnnHex);
    EXPECT_EQ(entry(fromAnn), nullptr);
    EXPECT_EQ(entry(alsoAnn), nullptr);
    EXPECT_NE(entry(fromBob), nullptr);
    EXPECT_EQ(only("dwyco_delete_user").arg("uid"), kAnnHex);

    // The engine still has their unsaved messages: the next scan lists them as any it has.
    receive(kBob);
    service(m);
    EXPECT_NE(entry(fromAnn), nullptr);
    EXPECT_NE(entry(alsoAnn), nullptr);
    EXPECT_EQ(m.Inbox->Messages.Count(), 4);
}

TEST_F(ConManMessagesTest, AnUnreadRecordingPlaysAndReportsItsEnd) {
    // Frames come with no interval, so playback can reach its end within the capped steps below.
    dwyco_script::setFrameInterval(0);
    TKAV2ConMan& m = wired();
    std::vector<int> stopped;
    m.OnViewStopped = [&](int view) { stopped.push_back(view); };
    const std::string id = receive(kAnn, -1, "video");
    service(m);
    int ui = -1, view = -1;
    EXPECT_TRUE(m.PlayUnreadMessage(id, ui, view, false));
    EXPECT_GE(ui, 0);
    EXPECT_GE(view, 0);
    EXPECT_EQ(only("dwyco_make_zap_view").arg("unsaved"), "1");
    EXPECT_THAT(debug_, Contains(" Playing message"));
    serviceUntilIdle();
    // Up to 20 more steps for the stop report, which must name the view that PlayUnreadMessage
    // returned.
    for (int i = 0; i < 20 && stopped.empty(); ++i)
        service(m);
    EXPECT_THAT(stopped, ElementsAre(view));

    debug_.clear();
    // An unknown id plays nothing; only the start and finish lines are logged.
    EXPECT_FALSE(m.PlayUnreadMessage("nope", ui, view, true));
    EXPECT_THAT(debug_, ElementsAre("Playing Unread message... ", "Playing Unread message Finished."));
}

// ---- Compositions and answers -----------------------------------------------------------------

TEST_F(ConManMessagesTest, CompositionsNameTheirRecipientOnlyByAWellFormedId) {
    TKAV2ConMan& m = wired();
    // Kind -1 makes a plain composition, and its text is ignored.
    EXPECT_GE(m.NewComposition(-1, kAnnHex, "ignored"), 0);
    EXPECT_EQ(only("dwyco_make_zap_composition").arg("reserved"), "0");
    EXPECT_EQ(countOf("dwyco_make_special_zap_composition"), 0u);

    struct Case {
        const char* uid;
        const char* text;
        std::string loggedUid;
        std::string loggedText;
        std::string length;
    };
    // Only a 20-character hex uid is passed on, as its 10 bytes (len_uid 10). "0", "" and "123"
    // become null with length 0. An empty text is logged as null as well.
    const std::vector<Case> cases = {
        {kAnnHex.c_str(), "", kAnnHex, "(null)", "10"},
        {"0", "note", "(null)", "note", "0"},
        {"", "", "(null)", "(null)", "0"},
        {"123", "", "(null)", "(null)", "0"},
    };
    for (const auto& c : cases) {
        dwyco_script::clearLog();
        m.NewComposition(4, c.uid, c.text);
        const auto call = only("dwyco_make_special_zap_composition");
        EXPECT_EQ(call.arg("kind"), "4") << c.uid;
        EXPECT_EQ(call.arg("uid"), c.loggedUid) << c.uid;
        EXPECT_EQ(call.arg("text"), c.loggedText) << c.uid;
        EXPECT_EQ(call.arg("len_uid"), c.length) << c.uid;
    }

    const int comp = m.NewComposition(-1, "", "");
    dwyco_script::clearLog();
    debug_.clear();
    // SendComposition takes the raw ten-byte uid and logs it in hex.
    EXPECT_TRUE(m.SendComposition(comp, kBob, "body", true));
    const auto send = only("dwyco_zap_send2");
    EXPECT_EQ(send.arg("recipients[0]"), kBobHex);
    EXPECT_EQ(send.arg("count"), "1");
    EXPECT_EQ(send.arg("text"), "body");
    EXPECT_EQ(send.arg("no_forward"), "1");
    EXPECT_THAT(debug_, ElementsAre("Calling dwyco_zap_send, CompId: " + std::to_string(comp) +
                                    " UserID: " + kBobHex));

    dwyco_script::clearLog();
    // A nine-byte uid is refused before any send.
    EXPECT_FALSE(m.SendComposition(comp, std::string(9, '\x22'), "body", false));
    EXPECT_EQ(countOf("dwyco_zap_send2"), 0u);
}

TEST_F(ConManMessagesTest, AnswersReachTheEngine) {
    TKAV2ConMan& m = wired();
    struct Case {
        int answer;
        const char* call; // null: none
        const char* flag;
        const char* value;
    };
    // Answers 0 and 1 accept and answers 2 and 3 reject; the odd answer in each pair sets the flag
    // to 1. Answer 4 reaches no engine call.
    const std::vector<Case> cases = {
        {0, "dwyco_zap_accept", "always_accept", "0"},
        {1, "dwyco_zap_accept", "always_accept", "1"},
        {2, "dwyco_zap_reject", "ignore_sender", "0"},
        {3, "dwyco_zap_reject", "ignore_sender", "1"},
        {4, nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        dwyco_script::clearLog();
        m.AnswerZap(7, c.answer);
        if (!c.call) {
            EXPECT_THAT(callNames(), ElementsAre()) << c.answer;
            continue;
        }
        const auto call = only(c.call);
        EXPECT_EQ(call.arg("offer_id"), "7");
        EXPECT_EQ(call.arg(c.flag), c.value) << c.answer;
    }

    // Kind 3 grants (add 1) and kind 2 refuses. Either way, a special composition of that kind
    // goes back to the sender with empty text.
    for (int kind : {3, 2}) {
        dwyco_script::clearLog();
        m.AnswerPalAuthorization("m1", kAnnHex, kind);
        EXPECT_EQ(only("dwyco_handle_pal_auth").arg("add"), kind == 3 ? "1" : "0");
        EXPECT_EQ(only("dwyco_make_special_zap_composition").arg("kind"), std::to_string(kind));
        const auto send = only("dwyco_zap_send");
        EXPECT_EQ(send.arg("recipients[0]"), kAnnHex);
        EXPECT_EQ(send.arg("text"), "");
    }
    dwyco_script::clearLog();
    // An empty message id with a malformed uid returns false and makes no engine call.
    EXPECT_FALSE(m.AnswerPalAuthorization("", "bad", 3));
    EXPECT_THAT(callNames(), ElementsAre());
}

} // namespace
