/*
 * Checks a TableSchema's names and shape before TableFile writes them into SQL, and checks each
 * row against the column types before it is bound. holds pairs each ColumnType with its TableValue
 * alternative, and EmptyValue gives what a NULL cell reads back as.
 */
#include "TableSchema.h"

#include <set>

namespace ktabledb {

namespace {
// This pairing must match the one SqliteStatement::bind and column use, or a row could pass fits
// and then be bound as the wrong type.
bool holds(const TableValue& value, ColumnType type) {
    switch (type) {
    case ColumnType::String:
        return std::holds_alternative<std::string>(value);
    case ColumnType::Integer:
        return std::holds_alternative<std::int64_t>(value);
    case ColumnType::Boolean:
        return std::holds_alternative<bool>(value);
    case ColumnType::DateTime:
        return std::holds_alternative<DateTime>(value);
    }
    return false;
}
} // namespace

bool IsPlainIdentifier(const std::string& name) {
    // Empty names fail, and so do names that start with a digit: "1st" is rejected and "_1st"
    // passes.
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (char c : name) {
        // ASCII only: a quote, space, dot or any non-ASCII byte rejects the name, so it can never
        // end the double quotes it is written in.
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

TableValue EmptyValue(ColumnType type) {
    switch (type) {
    case ColumnType::String:
        return std::string();
    case ColumnType::Integer:
        return std::int64_t{0};
    case ColumnType::Boolean:
        return false;
    case ColumnType::DateTime:
        // A default time_point is the system clock's epoch.
        return DateTime{};
    }
    return std::string();
}

TableResult TableSchema::validate() const {
    if (!IsPlainIdentifier(name))
        return TableResult::failure("bad table name \"" + name + "\"");
    if (columns.empty())
        return TableResult::failure("table " + name + " has no columns");
    // Collects column names so duplicates and the index column are both checked against one set,
    // in a single pass.
    std::set<std::string> seen;
    for (const Column& c : columns) {
        if (!IsPlainIdentifier(c.name))
            return TableResult::failure("bad column name \"" + c.name + "\"");
        if (!seen.insert(c.name).second)
            return TableResult::failure("column " + c.name + " appears twice");
    }
    if (!indexName.empty()) {
        if (!IsPlainIdentifier(indexName))
            return TableResult::failure("bad index name \"" + indexName + "\"");
        // indexColumn must name one of the columns; because it matches a column, it has already
        // passed the identifier check.
        if (!seen.count(indexColumn))
            return TableResult::failure("index " + indexName + " names no column of " + name);
    }
    return TableResult::success();
}

TableResult TableSchema::fits(const TableRow& row) const {
    // With 3 columns and 2 values, this reports "needs 3 values, not 2" before any type is looked
    // at.
    if (row.size() != columns.size())
        return TableResult::failure("a record of " + name + " needs " + std::to_string(columns.size()) +
                                    " values, not " + std::to_string(row.size()));
    for (size_t i = 0; i < row.size(); ++i) {
        if (!holds(row[i], columns[i].type))
            return TableResult::failure("the value for " + columns[i].name + " has the wrong type");
    }
    return TableResult::success();
}

} // namespace ktabledb
