/*
 * Wraps one sqlite3_stmt: prepare compiles it, bind fills its parameters from TableValue variants,
 * step advances it, column reads the current row back and reset readies it for the next set of
 * values. A DateTime is stored as a 64-bit count of microseconds since the clock's epoch, and
 * fromMicros clamps that count on the way back. After a failed prepare the statement is empty, and
 * bind, step, reset, lastError and column each check for that before touching SQLite.
 */
#include "SqliteStatement.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>

namespace ktabledb {

namespace {
using Micros = std::chrono::microseconds;

std::int64_t toMicros(const DateTime& t) {
    return std::chrono::duration_cast<Micros>(t.time_since_epoch()).count();
}

// A stored number may come from anywhere: keep it within what the clock can hold.
DateTime fromMicros(std::int64_t us) {
    // A count beyond the clock's span, such as the largest int64 read from a file, is pinned to
    // these ends instead of overflowing when cast back to the clock's unit.
    constexpr auto lowest = std::chrono::duration_cast<Micros>(DateTime::duration::min()).count() + 1;
    constexpr auto highest = std::chrono::duration_cast<Micros>(DateTime::duration::max()).count() - 1;
    us = std::clamp<std::int64_t>(us, lowest, highest);
    return DateTime(std::chrono::duration_cast<DateTime::duration>(Micros(us)));
}
} // namespace

void SqliteStatement::Finalizer::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

TableResult SqliteStatement::prepare(sqlite3* db, const std::string& sql) {
    // Drops any earlier statement first, so a failed prepare leaves none rather than the old one.
    statement_.reset();
    sqlite3_stmt* raw = nullptr;
    // The length counts the terminating NUL, which SQLite accepts. The tail pointer is null, so
    // only the first statement of sql is compiled.
    int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size() + 1), &raw, nullptr);
    // Takes ownership before rc is checked, so whatever handle came back is finalized either way;
    // SQL holding no statement gives OK with a null handle, which counts as failure.
    statement_.reset(raw);
    if (rc != SQLITE_OK || !raw)
        return TableResult::failure(sqlite3_errmsg(db));
    return TableResult::success();
}

TableResult SqliteStatement::bind(int index, const TableValue& value) {
    if (!statement_)
        return TableResult::failure("no statement");
    int rc = SQLITE_OK;
    // SQLITE_TRANSIENT makes SQLite copy the text, so the string need not outlive the bind.
    if (const auto* text = std::get_if<std::string>(&value))
        rc = sqlite3_bind_text64(statement_.get(), index, text->data(), text->size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
    else if (const auto* number = std::get_if<std::int64_t>(&value))
        rc = sqlite3_bind_int64(statement_.get(), index, *number);
    else if (const auto* flag = std::get_if<bool>(&value))
        rc = sqlite3_bind_int(statement_.get(), index, *flag ? 1 : 0);
    else
        rc = sqlite3_bind_int64(statement_.get(), index, toMicros(std::get<DateTime>(value)));
    if (rc != SQLITE_OK)
        return TableResult::failure(lastError());
    return TableResult::success();
}

SqliteStatement::Step SqliteStatement::step() {
    if (!statement_)
        return Step::Failed;
    // Any other code, such as a busy database or a constraint error, becomes Failed; lastError
    // gives its text.
    switch (sqlite3_step(statement_.get())) {
    case SQLITE_ROW:
        return Step::Row;
    case SQLITE_DONE:
        return Step::Done;
    default:
        return Step::Failed;
    }
}

void SqliteStatement::reset() {
    if (!statement_)
        return;
    sqlite3_reset(statement_.get());
    // sqlite3_reset keeps bound values; clearing them makes a parameter that is not bound again
    // read as NULL instead of the previous row's value.
    sqlite3_clear_bindings(statement_.get());
}

std::string SqliteStatement::lastError() const {
    if (!statement_)
        return "no statement";
    return sqlite3_errmsg(sqlite3_db_handle(statement_.get()));
}

TableValue SqliteStatement::column(int index, ColumnType type) const {
    sqlite3_stmt* s = statement_.get();
    // With no statement or a NULL cell the result is EmptyValue: "", 0, false or the clock's
    // epoch.
    if (!s || sqlite3_column_type(s, index) == SQLITE_NULL)
        return EmptyValue(type);
    switch (type) {
    case ColumnType::String: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, index));
        // The size is asked after the text, so it counts the UTF-8 form just produced; passing it
        // keeps any embedded NUL bytes.
        int size = sqlite3_column_bytes(s, index);
        return text ? std::string(text, static_cast<size_t>(size)) : std::string();
    }
    case ColumnType::Integer:
        return static_cast<std::int64_t>(sqlite3_column_int64(s, index));
    case ColumnType::Boolean:
        // Any non-zero integer reads as true.
        return sqlite3_column_int64(s, index) != 0;
    case ColumnType::DateTime:
        return fromMicros(sqlite3_column_int64(s, index));
    }
    return EmptyValue(type);
}

} // namespace ktabledb
