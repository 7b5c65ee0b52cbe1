#pragma once
// A single-file table store over SQLite: one database file holding typed tables, each with
// a plain index. Records read back first to last in the order they were appended. Changes
// that must land together go inside one TableTransaction.
#include "TableResult.h"
#include "TableSchema.h"

#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace ktabledb {

enum class OpenMode {
    Existing,        // fails when the file is missing
    CreateIfMissing, // an empty database when the file is missing
};

class TableFile {
public:
    TableFile() = default;
    TableFile(TableFile&&) noexcept = default;
    TableFile& operator=(TableFile&&) noexcept = default;

    TableResult open(const std::string& path, OpenMode mode);
    void close() { db_.reset(); }
    bool isOpen() const { return db_ != nullptr; }

    // Creates the table and its index unless the table already exists.
    TableResult createTable(const TableSchema& schema);
    // Every record of the table, first to last. On failure rows holds what was read before it.
    TableResult readAll(const TableSchema& schema, std::vector<TableRow>& rows) const;
    // Removes every record.
    TableResult empty(const TableSchema& schema);
    // Adds the rows after the existing records, in order. Stops at the first row that does not
    // fit the schema or cannot be written; what was added before stays unless a transaction
    // around the call is rolled back.
    TableResult append(const TableSchema& schema, const std::vector<TableRow>& rows);
    // Rebuilds the file without its free pages. Not allowed inside a transaction.
    TableResult compact();

    // Runs SQL text that carries no values (transaction control, schema statements).
    TableResult execute(const std::string& sql);

private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    std::unique_ptr<sqlite3, Closer> db_;
};

} // namespace ktabledb
