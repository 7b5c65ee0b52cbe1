#pragma once
// Every list the engine hands out, by handle. Handles are serial numbers, never reused, so a
// second release of a list is told apart from a live one.
#include "dwyco_script.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kavio::engine {

using dwyco_script::Rows;
using dwyco_script::Value;

class ListTable {
public:
    DWYCO_LIST add(Rows rows, std::string origin);
    // Null when the handle is not a live list.
    const Rows* find(DWYCO_LIST list) const;
    // False (and noted for the report) when the list is not live.
    bool release(DWYCO_LIST list);
    std::string report() const;
    int live() const { return static_cast<int>(lists_.size()); }
    void clear();

private:
    struct Entry {
        Rows rows;
        std::string origin;
    };
    std::map<std::uintptr_t, std::unique_ptr<Entry>> lists_;
    std::vector<std::string> faults_;
    std::uintptr_t next_ = 1;
};

// The value of a row's column, null when the row has no such column.
const Value* findValue(const Rows& rows, int row, const std::string& key);

} // namespace kavio::engine
