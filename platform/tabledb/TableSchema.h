#pragma once
// The shape of one table: its typed columns and one plain (non-unique) index on a column.
// Names are part of our own code, never outside input; they are still checked before use.
#include "TableResult.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace ktabledb {

enum class ColumnType { String, Integer, Boolean, DateTime };

struct Column {
    std::string name;
    ColumnType type = ColumnType::String;
    int size = 0; // the declared length of a String column; not enforced
};

using DateTime = std::chrono::system_clock::time_point;
// One value per column, of the alternative that matches the column's type.
using TableValue = std::variant<std::string, std::int64_t, bool, DateTime>;
// The values of one record in the schema's column order.
using TableRow = std::vector<TableValue>;

struct TableSchema {
    std::string name;
    std::vector<Column> columns;
    std::string indexName;   // empty: no index
    std::string indexColumn; // the column the index is on

    // Every name is a plain identifier, there is at least one column, no column name repeats
    // and the index column is one of the columns.
    TableResult validate() const;
    // Whether the row has one value per column, each of the column's type.
    TableResult fits(const TableRow& row) const;
};

// A name written into SQL: letters, digits and "_", not starting with a digit.
bool IsPlainIdentifier(const std::string& name);
// The value a column of that type holds when nothing was stored.
TableValue EmptyValue(ColumnType type);

} // namespace ktabledb
