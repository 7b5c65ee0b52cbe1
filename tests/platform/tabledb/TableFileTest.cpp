/*
 * Tests ktabledb::TableFile, a store of rows under a TableSchema in an SQLite file, through the
 * same steps a program save uses. The helpers describe one four-column table indexed on ID, build
 * rows in column order, and save as one TableTransaction that creates the table if needed, empties
 * it and appends. load reopens the file with a separate TableFile and reads every row, so each
 * check sees what reached disk. Calls return TableResult values that test false on failure and
 * carry an error text; the tests expect a failed step to stop the save and the transaction, ended
 * without commit, to leave the previous rows.
 */
#include "TableFile.h"
#include "TableTransaction.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"

using ::testing::HasSubstr;

namespace {

using namespace ktabledb;
using kavio::test::TempDir;
using namespace std::chrono_literals;

// The column order here is the order of values in every TableRow; the index ByID covers ID.
TableSchema schema() {
    return {"Messages",
            {{"ID", ColumnType::String, 20},
             {"Count", ColumnType::Integer},
             {"Flag", ColumnType::Boolean},
             {"At", ColumnType::DateTime}},
            "ByID",
            "ID"};
}

// Values in schema column order; flag and time default to false and the zero DateTime.
TableRow row(const std::string& id, std::int64_t count, bool flag = false, DateTime at = DateTime{}) {
    return {id, count, flag, at};
}

// Takes the first column as a string; std::get throws if a row holds another type there.
std::vector<std::string> ids(const std::vector<TableRow>& rows) {
    std::vector<std::string> out;
    for (const TableRow& r : rows)
        out.push_back(std::get<std::string>(r[0]));
    return out;
}

// Writes the rows as one save does: one transaction that empties the table and appends.
TableResult save(TableFile& db, const std::vector<TableRow>& rows) {
    // If the transaction did not start, its started() result is returned as the save's error. Any
    // failing step returns early and the transaction is destroyed without commit, which the tests
    // below expect to leave the earlier rows.
    TableTransaction transaction(db);
    if (!transaction.started())
        return transaction.started();
    if (TableResult r = db.createTable(schema()); !r)
        return r;
    if (TableResult r = db.empty(schema()); !r)
        return r;
    if (TableResult r = db.append(schema(), rows); !r)
        return r;
    return transaction.commit();
}

// Opens with Existing so a missing file fails instead of being created; failures are non-fatal
// expectations, and whatever was read is returned.
std::vector<TableRow> load(const std::string& path) {
    TableFile db;
    EXPECT_TRUE(db.open(path, OpenMode::Existing));
    std::vector<TableRow> rows;
    TableResult r = db.readAll(schema(), rows);
    EXPECT_TRUE(r) << r.error;
    return rows;
}

TEST(TableFile, RecordsComeBackInWrittenOrderWithTheirValues) {
    TempDir dir;
    const std::string path = dir.file("kavio.tdb");
    // A time carrying microseconds, so the stored value must round-trip exactly, not to the
    // second.
    const DateTime at = DateTime(std::chrono::sys_days(2004y / 3 / 17).time_since_epoch()) + 1234567us;
    // Repeated keys, awkward bytes and a value that looks like a statement stay as written.
    const std::string odd("b\0\xff'); DROP TABLE Messages; --", 30);
    {
        TableFile db;
        ASSERT_TRUE(db.open(path, OpenMode::CreateIfMissing));
        // "a" repeats, odd holds a NUL and a quote (its length of 30 keeps the bytes after the
        // NUL), and 1 << 40 needs more than 32 bits; the order z, a, odd, a is unsorted, so
        // reading back in key order would fail.
        ASSERT_TRUE(save(db, {row("z", 1), row("a", -7, true, at), row(odd, 3), row("a", 1LL << 40)}));
        // compact runs after the save, so order and values must survive it too.
        ASSERT_TRUE(db.compact());
    }
    std::vector<TableRow> rows = load(path);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(ids(rows), (std::vector<std::string>{"z", "a", odd, "a"}));
    EXPECT_EQ(std::get<std::int64_t>(rows[1][1]), -7);
    EXPECT_TRUE(std::get<bool>(rows[1][2]));
    EXPECT_EQ(std::get<DateTime>(rows[1][3]), at);
    EXPECT_FALSE(std::get<bool>(rows[0][2]));
    EXPECT_EQ(std::get<std::int64_t>(rows[3][1]), 1LL << 40);
}

// The second save lists 3 before 1 and drops 2; reading exactly 3, 1 shows empty removed every
// earlier row and append kept the given order.
TEST(TableFile, EveryRewriteReplacesAllRecords) {
    TempDir dir;
    const std::string path = dir.file("t.tdb");
    TableFile db;
    ASSERT_TRUE(db.open(path, OpenMode::CreateIfMissing));
    ASSERT_TRUE(save(db, {row("1", 1), row("2", 2), row("3", 3)}));
    ASSERT_TRUE(save(db, {row("3", 3), row("1", 1)}));
    db.close();
    EXPECT_EQ(ids(load(path)), (std::vector<std::string>{"3", "1"}));
}

TEST(TableFile, TheIndexIsPlainSoKeysMayRepeat) {
    TempDir dir;
    const std::string path = dir.file("t.tdb");
    TableFile db;
    ASSERT_TRUE(db.open(path, OpenMode::CreateIfMissing));
    ASSERT_TRUE(db.createTable(schema()));
    ASSERT_TRUE(db.createTable(schema())); // a second create leaves the table as it is
    ASSERT_TRUE(db.append(schema(), {row("x", 1), row("x", 2)}));
    db.close();

    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw,
                                 "SELECT \"unique\" FROM pragma_index_list('Messages') WHERE name = 'ByID'",
                                 -1, &s, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), 0);
    sqlite3_finalize(s);
    sqlite3_close(raw);
}

// The trigger aborts the insert of "boom", second of three rows, so "new1" is already in when the
// save fails; reading only old1 and old2 afterwards shows the empty and the partial append were
// both undone.
TEST(TableFile, AFailureInsideASaveLeavesTheOldRecords) {
    TempDir dir;
    const std::string path = dir.file("t.tdb");
    TableFile db;
    ASSERT_TRUE(db.open(path, OpenMode::CreateIfMissing));
    ASSERT_TRUE(save(db, {row("old1", 1), row("old2", 2)}));
    ASSERT_TRUE(db.execute("CREATE TRIGGER refuse BEFORE INSERT ON Messages WHEN NEW.ID = 'boom' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END"));

    TableResult r = save(db, {row("new1", 1), row("boom", 2), row("new3", 3)});
    EXPECT_FALSE(r);
    EXPECT_THAT(r.error, HasSubstr("refused"));
    // A row of the wrong shape stops the save the same way.
    EXPECT_FALSE(save(db, {row("new1", 1), TableRow{std::string("short")}}));
    // A first value of the wrong type stops the save just as too few values do.
    EXPECT_FALSE(save(db, {row("new1", 1), TableRow{std::int64_t{1}, std::int64_t{2}, false, DateTime{}}}));
    db.close();
    EXPECT_EQ(ids(load(path)), (std::vector<std::string>{"old1", "old2"}));
}

// While a second TableFile holds an open transaction, the save through db must fail; once holder
// ends without commit the file still holds only "old".
TEST(TableFile, ALockedFileRefusesTheSaveAndKeepsItsRecords) {
    TempDir dir;
    const std::string path = dir.file("t.tdb");
    TableFile db;
    ASSERT_TRUE(db.open(path, OpenMode::CreateIfMissing));
    ASSERT_TRUE(save(db, {row("old", 1)}));

    TableFile other;
    ASSERT_TRUE(other.open(path, OpenMode::Existing));
    {
        TableTransaction holder(other);
        ASSERT_TRUE(holder.started());
        EXPECT_FALSE(save(db, {row("new", 1)}));
    } // rolled back without a commit
    EXPECT_EQ(ids(load(path)), std::vector<std::string>{"old"});
}

// A failed Existing open creates no file, and reads and appends on a TableFile that is not open
// return failures.
TEST(TableFile, ErrorsComeBackAsValues) {
    TempDir dir;
    TableFile db;
    EXPECT_FALSE(db.open(dir.file("missing.tdb"), OpenMode::Existing));
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.tdb")));
    std::vector<TableRow> rows;
    EXPECT_FALSE(db.readAll(schema(), rows));
    EXPECT_FALSE(db.append(schema(), {row("a", 1)}));

    // A file that is not a database.
    const std::string junk = dir.file("junk.tdb");
    // 4096 bytes of 'x' are not a database: opening succeeds, but reads and saves fail, and the
    // file's bytes must be left exactly as written.
    kavio::test::writeFile(junk, std::string(4096, 'x'));
    ASSERT_TRUE(db.open(junk, OpenMode::Existing));
    EXPECT_FALSE(db.readAll(schema(), rows));
    EXPECT_FALSE(save(db, {row("a", 1)}));
    db.close();
    EXPECT_EQ(kavio::test::readFile(junk), std::string(4096, 'x'));

    // A database without the table.
    ASSERT_TRUE(db.open(dir.file("empty.tdb"), OpenMode::CreateIfMissing));
    EXPECT_FALSE(db.readAll(schema(), rows));
    // Names go into SQL text, so only plain identifiers are taken.
    TableSchema bad = schema();
    // A name that is not a plain identifier, an index on a column that does not exist, and a
    // repeated column name each make createTable fail.
    bad.name = "Messages\"; DROP TABLE x; --";
    EXPECT_FALSE(db.createTable(bad));
    bad = schema();
    bad.indexColumn = "Nope";
    EXPECT_FALSE(db.createTable(bad));
    bad = schema();
    bad.columns.push_back({"ID", ColumnType::Integer});
    EXPECT_FALSE(db.createTable(bad));
}

TEST(TableFile, StoredNumbersOutsideTheClockRangeAreClamped) {
    TempDir dir;
    const std::string path = dir.file("t.tdb");
    TableFile db;
    ASSERT_TRUE(db.open(path, OpenMode::CreateIfMissing));
    ASSERT_TRUE(db.createTable(schema()));
    // The largest 64-bit integer goes into At and NULLs into Count and Flag, bypassing append's
    // typing.
    ASSERT_TRUE(db.execute("INSERT INTO Messages VALUES ('a', NULL, NULL, 9223372036854775807)"));
    db.close();
    std::vector<TableRow> rows = load(path);
    ASSERT_EQ(rows.size(), 1u);
    // The NULL Count reads as 0, and At must come back as a valid time after the zero DateTime
    // rather than an error.
    EXPECT_EQ(std::get<std::int64_t>(rows[0][1]), 0);
    EXPECT_GT(std::get<DateTime>(rows[0][3]), DateTime{});
}

} // namespace
