#pragma once
// One prepared SQLite statement, finalized when the object goes. Values are always bound to
// parameters; nothing from a value ever becomes part of the SQL text.
#include "TableResult.h"
#include "TableSchema.h"

#include <cstdint>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace ktabledb {

class SqliteStatement {
public:
    enum class Step { Row, Done, Failed };

    SqliteStatement() = default;

    // Compiles one statement of sql for db; the statement is empty when that fails.
    TableResult prepare(sqlite3* db, const std::string& sql);

    // Binds a value to the parameter at index (from 1).
    TableResult bind(int index, const TableValue& value);
    Step step();
    // Makes the statement ready for the next set of values.
    void reset();
    // The connection's last error text, for a failed step.
    std::string lastError() const;

    // Reads column (from 0) of the current row as a value of the given type; NULL gives the
    // type's empty value.
    TableValue column(int index, ColumnType type) const;

private:
    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const;
    };
    std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
};

} // namespace ktabledb
