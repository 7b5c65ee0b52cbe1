/*
 * Exercises TkavioInbox, which holds a TkavioMessageCollection in memory and stores it in
 * kavio.tdb in the client's app folder. AddOrUpdate merges into the first entry with the same ID
 * and raises OnNewMessage and OnChanged. Load merges an old inbox.kav, which it imports first,
 * with the stored table, announces nothing, and deletes inbox.kav only once the result is saved. A
 * failed Save leaves the earlier file contents, and the inbox saves again when freed unless
 * WriteOnFree is off. Purge drops every entry a scan did not mark Current.
 */
#include "kavioInbox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "HeldClientFolder.h"
#include "KWFiles.h"
#include "MovedAccountFolder.h"
#include "TableFile.h"
#include "TempDir.h"

using ::testing::HasSubstr;

namespace {

namespace fs = std::filesystem;
using kavio::test::readFile;
using kavio::test::TempHome;
using kavio::test::writeFile;

// The state goes through SetReadState, so a value outside 1 to 5 leaves the default 0.
TkavioMessageItem item(const std::string& id, const std::string& date = "", int state = 1) {
    TkavioMessageItem m;
    m.ID = id;
    m.OriginalDate = date;
    m.SetReadState(state);
    return m;
}

// Several tests compare these IDs in list order to show where merged and imported entries end up.
std::vector<std::string> ids(const TkavioMessageCollection& messages) {
    std::vector<std::string> out;
    for (int i = 0; i < messages.Count(); ++i)
        out.push_back(messages[i].ID);
    return out;
}

std::string appFile(const std::string& name) {
    return KWFiles::AppFolder() + name;
}

// Runs SQL on the stored index behind the inbox's back, as a damaged or foreign file would.
void tamper(const std::string& sql) {
    // OpenMode::Existing makes a missing file fail the assertion rather than create a fresh index.
    ktabledb::TableFile db;
    ASSERT_TRUE(db.open(appFile("kavio.tdb"), ktabledb::OpenMode::Existing));
    ktabledb::TableResult r = db.execute(sql);
    ASSERT_TRUE(r) << r.error;
}

// A trigger that aborts any insert of ID 'boom', so a save or import fails part way through
// writing the table.
const char* RefuseBoom = "CREATE TRIGGER refuse BEFORE INSERT ON Messages WHEN NEW.ID = 'boom' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END";

TEST(TkavioInbox, StartsEmptyBesideTheClientFiles) {
    TempHome home;
    TkavioInbox inbox;
    EXPECT_EQ(inbox.InboxFile, home.app().folder() + "kavio.tdb");
    EXPECT_FALSE(inbox.Purged());
    // A missing file is not an error: Load succeeds with an empty list.
    EXPECT_TRUE(inbox.Load()); // no file: an empty index
    EXPECT_EQ(inbox.Messages.Count(), 0);

    TkavioMessageItem fresh;
    EXPECT_EQ(fresh.ReadState, 0);
    EXPECT_EQ(fresh.SpecialKind, 255);
    EXPECT_FALSE(fresh.Current);
    // DateLocal starts at the creation time; one minute of slack allows for a slow run.
    EXPECT_LE(std::chrono::system_clock::now() - fresh.DateLocal, std::chrono::minutes(1));
}

TEST(TkavioInbox, AddOrUpdateMergesIntoTheFirstEntryWithTheId) {
    TempHome home;
    TkavioInbox inbox;
    auto& m = inbox.Messages;
    m.AddOrUpdate(item("a", "2004/01/02 03:04:05", 1));
    m.AddOrUpdate(item("b", "", 1));
    m.FindByID("a")->Current = true;
    m.FindByID("b")->SetReadState(2);

    // The update brings a new value for every field, so each check below shows the field is
    // copied, except Current.
    TkavioMessageItem update = item("a", "2005/01/01 00:00:00", 3);
    update.UserName = "bob";
    update.Location = "here";
    update.Kind = 1;
    update.IsSpecial = true;
    update.SpecialKind = 4;
    update.Hidden = true;
    update.Resolved = true;
    update.FurtherText = "x";
    update.Current = false;
    m.AddOrUpdate(update);
    // "b" was stored with an empty date, so this update fills in the date but keeps "b"'s read
    // state 2, while "a" had a date and takes state 3.
    m.AddOrUpdate(item("b", "2005/01/01 00:00:00", 5)); // no date yet: the read state stays
    m.AddOrUpdate(item("c"));

    EXPECT_EQ(ids(m), (std::vector<std::string>{"a", "b", "c"}));
    const TkavioMessageItem& a = *m.FindByID("a");
    EXPECT_EQ(a.ReadState, 3);
    EXPECT_EQ(a.OriginalDate, "2005/01/01 00:00:00");
    EXPECT_EQ(a.UserName, "bob");
    EXPECT_EQ(a.Location, "here");
    EXPECT_EQ(a.Kind, 1);
    EXPECT_TRUE(a.IsSpecial);
    EXPECT_EQ(a.SpecialKind, 4);
    EXPECT_TRUE(a.Hidden);
    EXPECT_TRUE(a.Resolved);
    EXPECT_EQ(a.FurtherText, "x");
    EXPECT_TRUE(a.Current) << "Current belongs to the entry already in the index";
    EXPECT_EQ(m.FindByID("b")->ReadState, 2);
    EXPECT_EQ(m.FindByID("b")->OriginalDate, "2005/01/01 00:00:00");

    // IDs match exactly: "A" is not "a".
    EXPECT_EQ(m.IndexOfID("c"), 2);
    EXPECT_EQ(m.IndexOfID("A"), -1);
    EXPECT_TRUE(m.RemoveByID("b"));
    EXPECT_FALSE(m.RemoveByID("b"));
    EXPECT_EQ(m.FindByID("b"), nullptr);
    m.Delete(7); // outside the list: nothing
    EXPECT_EQ(ids(m), (std::vector<std::string>{"a", "c"}));
    m.Delete(0);
    EXPECT_EQ(m.FindByID("a"), nullptr);
    EXPECT_EQ(m.FindByID("c")->ID, "c");
    m.AddOrUpdate(item("a", "2006/01/01 00:00:00", 3));
    ASSERT_NE(m.FindByID("a"), nullptr) << "an entry that came back is found again";
    EXPECT_EQ(m.FindByID("a")->ReadState, 3);
}

// Passing an entry back into AddOrUpdate by reference must not clear or copy its fields: the count
// stays 1, the address is unchanged, and OnNewMessage fires for the addition and again for this
// update.
TEST(TkavioInbox, UpdatingAnEntryWithItselfIsHarmless) {
    TempHome home;
    TkavioInbox inbox;
    int fired = 0;
    inbox.OnNewMessage = [&](const TkavioMessageItem&) { ++fired; };
    inbox.Messages.AddOrUpdate(item("a", "2004/01/02 03:04:05", 1));
    TkavioMessageItem* a = inbox.Messages.FindByID("a");
    a->SpecialKind = 0;
    a->Kind = 0;
    a->SetReadState(1);
    a->UserName = "carol";
    inbox.Messages.AddOrUpdate(*a);

    ASSERT_EQ(inbox.Messages.Count(), 1);
    EXPECT_EQ(inbox.Messages.FindByID("a"), a);
    EXPECT_EQ(a->UserName, "carol");
    EXPECT_EQ(a->OriginalDate, "2004/01/02 03:04:05");
    EXPECT_EQ(fired, 2);
}

TEST(TkavioInbox, NewMessageFiresForOrdinaryAndListedSpecialEntries) {
    struct Case {
        bool special;
        int kind;
        bool fires;
    };
    // Ordinary entries fire whatever their kind; special entries fire only for kinds 0, 4 and 5,
    // and never for 1, 2, 3, 6 or 255, on addition and on update alike.
    const Case cases[] = {{false, 255, true}, {false, 2, true},  {true, 0, true},  {true, 4, true},
                          {true, 5, true},    {true, 1, false},  {true, 2, false}, {true, 3, false},
                          {true, 6, false},   {true, 255, false}};
    TempHome home;
    for (const Case& c : cases) {
        // A fresh inbox per case, so one case's entry never turns the next case's addition into an
        // update.
        TkavioInbox inbox;
        std::vector<std::string> seen;
        inbox.OnNewMessage = [&](const TkavioMessageItem& m) { seen.push_back(m.ID); };
        TkavioMessageItem m = item("m");
        m.IsSpecial = c.special;
        m.SpecialKind = static_cast<std::uint8_t>(c.kind);
        inbox.Messages.AddOrUpdate(m); // an addition
        inbox.Messages.AddOrUpdate(m); // and an update
        EXPECT_EQ(seen.size(), c.fires ? 2u : 0u) << "special " << c.special << " kind " << c.kind;
    }
}

// The owner saves after each of these; a load only brings back what the file holds.
TEST(TkavioInbox, EveryChangeIsToldButALoadIsNot) {
    TempHome home;
    {
        // This inbox writes "a" and "b" to the file as it is freed, giving the next one something
        // to load.
        TkavioInbox inbox;
        inbox.Messages.AddOrUpdate(item("a"));
        inbox.Messages.AddOrUpdate(item("b"));
    }
    TkavioInbox inbox;
    int told = 0;
    inbox.OnChanged = [&told] { ++told; };
    ASSERT_TRUE(inbox.Load());
    EXPECT_EQ(told, 0);
    inbox.Messages.AddOrUpdate(item("c"));
    inbox.Messages.AddOrUpdate(item("a", "2004/01/01 00:00:00", 2));
    inbox.Messages.RemoveByID("b");
    inbox.Messages.FindByID("c")->Current = true;
    // Only "c" is Current, so Purge removes "a" and returns 1.
    EXPECT_EQ(inbox.Purge(), 1);
    inbox.Messages.FindByID("c")->SetReadState(3);
    inbox.Changed();
    // Five notices: two AddOrUpdate calls, the removal, the purge and the explicit Changed();
    // setting Current or a read state on an entry directly tells nothing.
    EXPECT_EQ(told, 5);
}

TEST(TkavioInbox, ReadStatesOutsideTheKnownRangeAreIgnored) {
    // 256 + 2 checks the state is not cut to a byte first, which would turn 258 into 2 and pass
    // the range check.
    for (std::int64_t state : {0LL, 6LL, -1LL, 255LL, 256LL + 2, 300LL}) {
        TkavioMessageItem m = item("a", "", 3);
        m.SetReadState(state);
        EXPECT_EQ(m.ReadState, 3) << state;
    }
    for (int state = 1; state <= 5; ++state) {
        TkavioMessageItem m;
        m.SetReadState(state);
        EXPECT_EQ(m.ReadState, state);
    }
}

TEST(TkavioInbox, SavesAndReloadsEveryStoredField) {
    TempHome home;
    // The microseconds check that DateLocal comes back without losing precision.
    const auto when = std::chrono::system_clock::time_point(std::chrono::microseconds(1080000000123456LL));
    {
        TkavioInbox inbox;
        TkavioMessageItem m = item("0123456789abcdef0123", "2004/03/23 00:00:00", 4);
        // Quotes and a non-ASCII byte must survive storage unchanged.
        m.UserName = "name with 'quotes' and \xe9";
        m.Location = "Berlin";
        m.DateLocal = when;
        m.Resolved = true;
        m.Kind = 1;
        m.IsSpecial = true;
        m.SpecialKind = 5;
        m.Hidden = true;
        // Current and FurtherText stay in memory only: after the reload they are false and empty.
        m.Current = true;
        m.FurtherText = "memory only";
        inbox.Messages.AddOrUpdate(m);
        inbox.Messages.AddOrUpdate(item("second"));
        ASSERT_TRUE(inbox.Save());
    } // saved again when freed

    TkavioInbox inbox;
    int fired = 0;
    inbox.OnNewMessage = [&](const TkavioMessageItem&) { ++fired; };
    ASSERT_TRUE(inbox.Load());
    // Loading() is true only during a load.
    EXPECT_FALSE(inbox.Loading());
    EXPECT_EQ(fired, 0) << "a load announces nothing";
    ASSERT_EQ(ids(inbox.Messages), (std::vector<std::string>{"0123456789abcdef0123", "second"}));
    const TkavioMessageItem& m = inbox.Messages[0];
    EXPECT_EQ(m.UserName, "name with 'quotes' and \xe9");
    EXPECT_EQ(m.Location, "Berlin");
    EXPECT_EQ(m.OriginalDate, "2004/03/23 00:00:00");
    EXPECT_EQ(m.DateLocal, when);
    EXPECT_TRUE(m.Resolved);
    EXPECT_EQ(m.ReadState, 4);
    EXPECT_EQ(m.Kind, 1);
    EXPECT_TRUE(m.IsSpecial);
    EXPECT_EQ(m.SpecialKind, 5);
    EXPECT_TRUE(m.Hidden);
    EXPECT_FALSE(m.Current);
    EXPECT_EQ(m.FurtherText, "");
}

TEST(TkavioInbox, DuplicateIdsInTheFileMergeInWrittenOrder) {
    TempHome home;
    {
        TkavioInbox inbox;
        // Saving an empty inbox creates the Messages table so tamper can insert rows into it.
        ASSERT_TRUE(inbox.Save()); // creates the table
    }
    // Rows written straight into the table: two "dup" rows, two "nodate" rows, and "wild" with
    // state 300.
    tamper("INSERT INTO Messages (ID, UserName, OriginalDate, ReadState, SpecialKind) VALUES "
           "('dup', 'first', '2004/01/01 00:00:00', 2, 255), ('other', 'o', '', 1, 255), "
           "('dup', 'second', '2004/01/02 00:00:00', 3, 255), ('nodate', 'n', '', 2, 255), "
           "('nodate', 'n2', '2004/01/03 00:00:00', 4, 255), ('wild', 'w', 'd', 300, 255)");

    TkavioInbox inbox;
    ASSERT_TRUE(inbox.Load());
    // A repeated ID keeps the position of its first row; later rows merge into it.
    ASSERT_EQ(ids(inbox.Messages), (std::vector<std::string>{"dup", "other", "nodate", "wild"}));
    // The first "dup" row had a date, so the second row's name and state 3 replace it.
    EXPECT_EQ(inbox.Messages[0].UserName, "second");
    EXPECT_EQ(inbox.Messages[0].ReadState, 3);
    EXPECT_EQ(inbox.Messages[2].UserName, "n2");
    EXPECT_EQ(inbox.Messages[2].ReadState, 2) << "the first record had no date: its state stays";
    EXPECT_EQ(inbox.Messages[3].ReadState, 0) << "a state outside the range is not taken";
}

TEST(TkavioInbox, PurgeDropsWhatTheEngineNoLongerListsAndTheRestReloads) {
    TempHome home;
    {
        TkavioInbox inbox;
        for (const char* id : {"a", "b", "c", "d", "e"})
            inbox.Messages.AddOrUpdate(item(id));
        inbox.Messages.FindByID("b")->Current = true;
        inbox.Messages.FindByID("d")->Current = true;
        // Five entries with two current: three are purged, and Purged() reports it.
        EXPECT_EQ(inbox.Purge(), 3);
        EXPECT_TRUE(inbox.Purged());
        EXPECT_EQ(ids(inbox.Messages), (std::vector<std::string>{"b", "d"}));
        // A second purge finds nothing left to drop.
        EXPECT_EQ(inbox.Purge(), 0);
    }
    TkavioInbox inbox;
    ASSERT_TRUE(inbox.Load());
    EXPECT_EQ(ids(inbox.Messages), (std::vector<std::string>{"b", "d"}));
    EXPECT_EQ(inbox.Purge(), 2) << "nothing loaded is current until a scan marks it";
}

TEST(TkavioInbox, AFailedSaveKeepsTheOldFile) {
    TempHome home;
    {
        TkavioInbox inbox;
        inbox.Messages.AddOrUpdate(item("old1"));
        inbox.Messages.AddOrUpdate(item("old2"));
    }
    // The trigger goes in after the file already holds "old1" and "old2".
    tamper(RefuseBoom);
    {
        TkavioInbox inbox;
        ASSERT_TRUE(inbox.Load());
        inbox.Messages.RemoveByID("old1");
        inbox.Messages.AddOrUpdate(item("new"));
        inbox.Messages.AddOrUpdate(item("boom")); // refused half way through the rewrite
        // Save returns a TableResult that is false on failure and carries the error text.
        ktabledb::TableResult r = inbox.Save();
        EXPECT_FALSE(r);
        EXPECT_THAT(r.error, HasSubstr("refused"));
    }
    TkavioInbox inbox;
    ASSERT_TRUE(inbox.Load());
    // The file still holds its earlier contents: the removal of "old1" and the new "new" are not
    // stored.
    EXPECT_EQ(ids(inbox.Messages), (std::vector<std::string>{"old1", "old2"}));
}

TEST(TkavioInbox, AFailedFirstSaveLeavesNoFile) {
    TempHome home;
    TkavioInbox inbox;
    // A folder that does not exist makes the first save fail, and no partial file may appear.
    inbox.InboxFile = home.app().folder() + "missing/kavio.tdb";
    inbox.Messages.AddOrUpdate(item("a"));
    EXPECT_FALSE(inbox.Save());
    EXPECT_FALSE(fs::exists(inbox.InboxFile));
    // Put back so the save when freed goes to the usual path.
    inbox.InboxFile = home.app().folder() + "kavio.tdb";
}

TEST(TkavioInbox, ImportsInboxKavSkippingBadLinesThenSavesAndDeletesIt) {
    TempHome home;
    {
        TkavioInbox inbox;
        TkavioMessageItem known = item("id3", "2004/02/02 02:02:02", 1);
        known.UserName = "dora";
        inbox.Messages.AddOrUpdate(known);
        inbox.Messages.AddOrUpdate(item("tdbonly", "2004/02/02 02:02:02", 2));
    }
    // Bad lines are skipped: no bar, a state that is not a number or overflows, an empty state, an
    // empty ID. The ID is everything after the first bar, bars included, and a lone LF or no line
    // end still ends a line. A state n in this file becomes read state n + 1: "1" gives 2, "3"
    // gives 4, "4" gives 5, "0" gives 1, while "-1" gives 0, outside 1 to 5, so "low" keeps the
    // default 0.
    writeFile(appFile("inbox.kav"), "1|id1\r\n"
                                    "no bar here\r\n"
                                    "x|bad\r\n"
                                    "99999999999999999999|huge\r\n"
                                    "3|id3\r\n"
                                    "|nostate\r\n"
                                    "2|\r\n"
                                    "-1|low\r\n"
                                    "0|a|b\n"
                                    "4|last");

    TkavioInbox inbox;
    int fired = 0;
    inbox.OnNewMessage = [&](const TkavioMessageItem&) { ++fired; };
    // Load imports, writes the merged list to kavio.tdb and deletes inbox.kav, raising no
    // OnNewMessage.
    ASSERT_TRUE(inbox.Load());
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(fs::exists(appFile("inbox.kav")));
    auto check = [](TkavioMessageCollection& m) {
        // Imported entries come first in file order, then the stored ones merge in; "id3"'s import
        // had no date, so its state 4 stays while the stored row adds the name and date.
        ASSERT_EQ(ids(m), (std::vector<std::string>{"id1", "id3", "low", "a|b", "last", "tdbonly"}));
        EXPECT_EQ(m[0].ReadState, 2);
        EXPECT_FALSE(m[0].Resolved);
        EXPECT_EQ(m[1].ReadState, 4) << "the imported state wins over the stored one";
        EXPECT_EQ(m[1].UserName, "dora");
        EXPECT_EQ(m[2].ReadState, 0);
        EXPECT_EQ(m[3].ReadState, 1);
        EXPECT_EQ(m[4].ReadState, 5);
    };
    check(inbox.Messages);

    // The import is already in kavio.tdb, not only in memory.
    TkavioInbox reread;
    reread.InboxFile = inbox.InboxFile;
    ASSERT_TRUE(reread.Load());
    check(reread.Messages);
}

TEST(TkavioInbox, InboxKavStaysWhenItsEntriesCouldNotBeSaved) {
    TempHome home;
    {
        TkavioInbox inbox;
        inbox.Messages.AddOrUpdate(item("old"));
    }
    tamper(RefuseBoom);
    // "boom" in the import hits the trigger, so saving the import fails.
    writeFile(appFile("inbox.kav"), "0|fine\r\n0|boom\r\n");
    {
        TkavioInbox inbox;
        // Load reports the failure but keeps the merged entries in memory.
        EXPECT_FALSE(inbox.Load());
        EXPECT_EQ(ids(inbox.Messages), (std::vector<std::string>{"fine", "boom", "old"}));
    }
    // inbox.kav is left as it was, so its entries can be imported again.
    EXPECT_EQ(readFile(appFile("inbox.kav")), "0|fine\r\n0|boom\r\n");
    // With the trigger gone the same import is saved and inbox.kav is removed.
    tamper("DROP TRIGGER refuse");
    TkavioInbox inbox;
    ASSERT_TRUE(inbox.Load());
    EXPECT_EQ(ids(inbox.Messages), (std::vector<std::string>{"fine", "boom", "old"}));
    EXPECT_FALSE(fs::exists(appFile("inbox.kav")));
}

TEST(TkavioInbox, AnUnreadableIndexIsNeitherOverwrittenByTheImportNorLosesInboxKav) {
    TempHome home;
    const std::string junk(2048, 'j');
    // 2048 bytes of 'j' are not a readable index.
    writeFile(appFile("kavio.tdb"), junk);
    writeFile(appFile("inbox.kav"), "0|a\r\n");
    {
        TkavioInbox inbox;
        EXPECT_FALSE(inbox.Load());
        EXPECT_EQ(ids(inbox.Messages), std::vector<std::string>{"a"}) << "goes on with what it has";
    }
    // Neither the import nor the save when freed replaces the unreadable file, and inbox.kav stays
    // for a later try.
    EXPECT_EQ(readFile(appFile("kavio.tdb")), junk);
    EXPECT_TRUE(fs::exists(appFile("inbox.kav")));
}

// A client whose folder's path comes to lead elsewhere before the index is loaded reads its own.
class TkavioInboxMoved : public ::testing::TestWithParam<kavio::test::FolderMove> {};

// Both the account folder and account.Other() hold a kavio.tdb, with "ours" and "theirs". The
// folder is held, then its path is moved in the way the parameter names, and Load must still read
// "ours".
TEST_P(TkavioInboxMoved, ALoadReadsTheIndexOfTheHeldFolderWhereverItIs) {
    kavio::test::MovedAccountFolder account;
    for (const auto& [file, id] : {std::pair{account.File("kavio.tdb"), "ours"},
                                   std::pair{(account.Other() / "kavio.tdb").string(), "theirs"}}) {
        TkavioInbox inbox;
        inbox.InboxFile = file;
        inbox.Messages.AddOrUpdate(item(id));
    }
    // Held before the move, so the inbox has a folder to follow when the path no longer leads to
    // it.
    const kavio::test::HeldClientFolder held(account.Folder());
    account.Move(GetParam());

    TkavioInbox inbox;
    // Freeing this inbox writes nothing into the moved layout.
    inbox.WriteOnFree = false;
    EXPECT_TRUE(inbox.Load());
    EXPECT_EQ(ids(inbox.Messages), std::vector<std::string>{"ours"});
}

// Each of the four kinds of move runs the same test.
INSTANTIATE_TEST_SUITE_P(Moves, TkavioInboxMoved,
                         ::testing::Values(kavio::test::FolderMove::RenamedAway,
                                           kavio::test::FolderMove::Replaced, kavio::test::FolderMove::Linked,
                                           kavio::test::FolderMove::NewParent));

} // namespace
