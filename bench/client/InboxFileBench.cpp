// Saving and loading a message index of 10,000 entries (kavio.tdb), beside SQLite itself
// writing the same rows into a table of the same shape in one transaction, in the same run.
// Goal: saving and loading each no more than 2 times the reference.
#include "BenchHome.h"
#include "kavioInbox.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// The count that fill writes and that the load benchmark checks for.
constexpr int Entries = 10000;

// One static folder: KAVIO_HOME is set once for all three benchmarks, and the folder is removed at
// program exit.
kavio::bench::BenchHome& fixture() {
    static kavio::bench::BenchHome home;
    return home;
}

// Ten digits written twice make a 20-character ID, matching the reference's VARCHAR(20); for
// example, i = 7 gives "10000000071000000007".
std::string idOf(int i) {
    std::string id = std::to_string(1000000000 + i);
    return id + id;
}

// An index of Entries messages from 100 senders, as the engine lists them.
void fill(TkavioInbox& inbox) {
    for (int i = 0; i < Entries; ++i) {
        TkavioMessageItem m;
        m.ID = idOf(i);
        // Senders repeat every 100 entries and locations every 37; minutes run from 10 to 59, and
        // read states from 1 to 5.
        m.UserName = "User" + std::to_string(i % 100);
        m.Location = "Somewhere " + std::to_string(i % 37);
        m.OriginalDate = "2026/12/14 10:" + std::to_string(10 + i % 50) + ":00";
        m.Resolved = true;
        m.SetReadState(1 + i % 5);
        inbox.Messages.AddOrUpdate(m);
    }
}

void BM_InboxSave(benchmark::State& state) {
    TkavioInbox inbox;
    inbox.WriteOnFree = false;
    inbox.InboxFile = fixture().file("save.tdb");
    fill(inbox);
    for (auto _ : state) {
        // Each Save starts with no file on disk, as the reference does with its database.
        fs::remove(inbox.InboxFile);
        if (!inbox.Save())
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_InboxSave)->Unit(benchmark::kMillisecond);

void BM_InboxLoad(benchmark::State& state) {
    const std::string file = fixture().file("load.tdb");
    {
        TkavioInbox inbox;
        inbox.WriteOnFree = false;
        inbox.InboxFile = file;
        fill(inbox);
        if (!inbox.Save())
            state.SkipWithError("save failed");
    }
    for (auto _ : state) {
        TkavioInbox inbox;
        inbox.WriteOnFree = false;
        inbox.InboxFile = file;
        // A load that returns a different number of entries also counts as a failure.
        if (!inbox.Load() || inbox.Messages.Count() != Entries)
            state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_InboxLoad)->Unit(benchmark::kMillisecond);

// The reference: the same rows through SQLite's own API, one prepared insert in one
// transaction, into a fresh file with the same table and index.
void BM_SqliteWriteReference(benchmark::State& state) {
    const std::string file = fixture().file("reference.db");
    TkavioInbox inbox;
    inbox.WriteOnFree = false;
    // The rows come from the same fill, so the reference writes exactly the data the inbox saves;
    // this inbox is never saved itself.
    fill(inbox);
    for (auto _ : state) {
        fs::remove(file);
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        // One call creates the table and its index and opens the transaction, so every insert
        // below is committed together at the single COMMIT.
        sqlite3_exec(
            db,
            "CREATE TABLE Messages (ID VARCHAR(20), UserName VARCHAR(255), Location VARCHAR(255), "
            "OriginalDate VARCHAR(40), DateLocal DATETIME, Resolved BOOLEAN, ReadState INTEGER, Kind "
            "INTEGER, IsSpecial BOOLEAN, SpecialKind INTEGER, Hidden BOOLEAN);"
            "CREATE INDEX ByID ON Messages (ID);BEGIN",
            nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO Messages VALUES (?,?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
        for (int i = 0; i < inbox.Messages.Count(); ++i) {
            const TkavioMessageItem& m = inbox.Messages[i];
            // SQLITE_STATIC means SQLite does not copy the text; this holds because each m
            // outlives the sqlite3_step that reads it.
            sqlite3_bind_text(insert, 1, m.ID.c_str(), int(m.ID.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 2, m.UserName.c_str(), int(m.UserName.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, m.Location.c_str(), int(m.Location.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 4, m.OriginalDate.c_str(), int(m.OriginalDate.size()), SQLITE_STATIC);
            // DateLocal is stored as whole microseconds since the clock's epoch.
            sqlite3_bind_int64(
                insert, 5,
                std::chrono::duration_cast<std::chrono::microseconds>(m.DateLocal.time_since_epoch())
                    .count());
            sqlite3_bind_int(insert, 6, m.Resolved);
            sqlite3_bind_int(insert, 7, m.ReadState);
            sqlite3_bind_int(insert, 8, m.Kind);
            sqlite3_bind_int(insert, 9, m.IsSpecial);
            sqlite3_bind_int(insert, 10, m.SpecialKind);
            sqlite3_bind_int(insert, 11, m.Hidden);
            if (sqlite3_step(insert) != SQLITE_DONE)
                state.SkipWithError("insert failed");
            // Reset lets the one prepared statement serve every row; all eleven parameters are
            // bound again before the next step.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
    }
}
BENCHMARK(BM_SqliteWriteReference)->Unit(benchmark::kMillisecond);

} // namespace
