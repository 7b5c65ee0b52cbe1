/*
 * Keeps typed tables in one SQLite file. open holds the connection; createTable, readAll, empty
 * and append build their SQL from a TableSchema that validate has passed, and row values reach
 * SQLite only as SqliteStatement parameters. execute runs value-free SQL and is also what
 * TableTransaction uses for BEGIN, COMMIT and ROLLBACK. Every operation needs a successful open
 * first and reports "database not open" otherwise.
 */
#include "TableFile.h"

#include "SqliteStatement.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

namespace ktabledb {

namespace {
std::string quoted(const std::string& identifier) {
    // Double quotes make SQLite read the name as an identifier even when it is a keyword such as
    // "order"; a plain identifier holds no quote that could end it.
    return "\"" + identifier + "\"";
}

std::string declaredType(const Column& column) {
    switch (column.type) {
    case ColumnType::String:
        // A size of 40 gives VARCHAR(40); SQLite gives such a column text affinity and does not
        // enforce the length.
        return "VARCHAR(" + std::to_string(column.size) + ")";
    case ColumnType::Integer:
        return "INTEGER";
    case ColumnType::Boolean:
        return "BOOLEAN";
    case ColumnType::DateTime:
        return "DATETIME";
    }
    // Reached only for a value outside the enum.
    return "TEXT";
}

std::string columnList(const TableSchema& schema) {
    std::string list;
    for (const Column& c : schema.columns) {
        if (!list.empty())
            list += ", ";
        list += quoted(c.name);
    }
    return list;
}
} // namespace

void TableFile::Closer::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

TableResult TableFile::open(const std::string& path, OpenMode mode) {
    // Any earlier connection is closed first, so a failed open leaves the object closed.
    db_.reset();
    int flags = SQLITE_OPEN_READWRITE;
    if (mode == OpenMode::CreateIfMissing) {
        flags |= SQLITE_OPEN_CREATE;
        // A new store is its owner's alone; SQLite gives its journals the same mode.
        bool namesAFile = !path.empty() && path[0] != ':' && path.rfind("file:", 0) != 0;
        // O_CREAT leaves an existing file and its mode untouched. With O_NOFOLLOW the open fails
        // on a symbolic link, so nothing is created here and SQLite opens the path as it is.
        if (int fd = namesAFile ? ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600) : -1;
            fd >= 0)
            ::close(fd);
    }
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    // Owned before rc is checked, because sqlite3_open_v2 usually returns a handle even on
    // failure, and that handle must be closed.
    std::unique_ptr<sqlite3, Closer> db(raw);
    if (rc != SQLITE_OK)
        return TableResult::failure(raw ? sqlite3_errmsg(raw) : "out of memory opening " + path);
    // Extended result codes leave SQLITE_OK, SQLITE_ROW and SQLITE_DONE as they are, and those are
    // the only codes compared.
    sqlite3_extended_result_codes(raw, 1);
    db_ = std::move(db);
    return TableResult::success();
}

TableResult TableFile::execute(const std::string& sql) {
    if (!db_)
        return TableResult::failure("database not open");
    SqliteStatement statement;
    if (TableResult r = statement.prepare(db_.get(), sql); !r)
        return r;
    // Only the first step runs; a statement that yields a row still counts as success.
    if (statement.step() == SqliteStatement::Step::Failed)
        return TableResult::failure(statement.lastError());
    return TableResult::success();
}

TableResult TableFile::createTable(const TableSchema& schema) {
    if (TableResult r = schema.validate(); !r)
        return r;
    std::string columns;
    for (const Column& c : schema.columns) {
        if (!columns.empty())
            columns += ", ";
        columns += quoted(c.name) + " " + declaredType(c);
    }
    // Because of IF NOT EXISTS, an existing table keeps its current columns even when they differ
    // from schema, and no error is reported.
    if (TableResult r = execute("CREATE TABLE IF NOT EXISTS " + quoted(schema.name) + " (" + columns + ")");
        !r)
        return r;
    if (schema.indexName.empty())
        return TableResult::success();
    // A plain index: the same key may be stored more than once.
    return execute("CREATE INDEX IF NOT EXISTS " + quoted(schema.indexName) + " ON " + quoted(schema.name) +
                   " (" + quoted(schema.indexColumn) + ")");
}

TableResult TableFile::readAll(const TableSchema& schema, std::vector<TableRow>& rows) const {
    rows.clear();
    if (!db_)
        return TableResult::failure("database not open");
    if (TableResult r = schema.validate(); !r)
        return r;
    SqliteStatement statement;
    // Columns are selected in schema order, so result column i is read back as
    // schema.columns[i].type.
    if (TableResult r = statement.prepare(db_.get(), "SELECT " + columnList(schema) + " FROM " +
                                                         quoted(schema.name) + " ORDER BY rowid");
        !r)
        return r;
    for (;;) {
        switch (statement.step()) {
        case SqliteStatement::Step::Done:
            return TableResult::success();
        case SqliteStatement::Step::Failed:
            return TableResult::failure(statement.lastError());
        case SqliteStatement::Step::Row: {
            TableRow row;
            row.reserve(schema.columns.size());
            for (size_t i = 0; i < schema.columns.size(); ++i)
                row.push_back(statement.column(static_cast<int>(i), schema.columns[i].type));
            rows.push_back(std::move(row));
            break;
        }
        }
    }
}

TableResult TableFile::empty(const TableSchema& schema) {
    if (TableResult r = schema.validate(); !r)
        return r;
    // There is no WHERE clause, so every record goes; the table and its index stay.
    return execute("DELETE FROM " + quoted(schema.name));
}

TableResult TableFile::append(const TableSchema& schema, const std::vector<TableRow>& rows) {
    if (!db_)
        return TableResult::failure("database not open");
    if (TableResult r = schema.validate(); !r)
        return r;
    std::string parameters;
    // One placeholder for each column: three columns give "?, ?, ?".
    for (size_t i = 0; i < schema.columns.size(); ++i)
        parameters += i ? ", ?" : "?";
    SqliteStatement insert;
    if (TableResult r = insert.prepare(db_.get(), "INSERT INTO " + quoted(schema.name) + " (" +
                                                      columnList(schema) + ") VALUES (" + parameters + ")");
        !r)
        return r;
    for (const TableRow& row : rows) {
        // fits checks the value count and types before anything is bound, so a bad row writes
        // nothing of itself, while the rows before it stay written.
        if (TableResult r = schema.fits(row); !r)
            return r;
        for (size_t i = 0; i < row.size(); ++i) {
            if (TableResult r = insert.bind(static_cast<int>(i + 1), row[i]); !r)
                return r;
        }
        // An INSERT ends with Done; any other result, such as a busy database, stops the loop
        // here.
        if (insert.step() != SqliteStatement::Step::Done)
            return TableResult::failure(insert.lastError());
        // reset also clears the bindings, ready for the next row.
        insert.reset();
    }
    return TableResult::success();
}

TableResult TableFile::compact() {
    // VACUUM also fails when the connection is inside a transaction.
    return execute("VACUUM");
}

} // namespace ktabledb
