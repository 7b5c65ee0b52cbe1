// Reading and releasing lists. Not logged: the client reads lists cell by cell.
#include "Exports.h"

#include <algorithm>

using namespace kavio::engine;

extern "C" {

int dwyco_list_numelems(DWYCO_LIST list, int* rows, int* cols) {
    const auto* r = eng().lists.find(list);
    // An unknown or released handle reports 0 rows and 0 columns.
    if (!r) {
        setInt(rows, 0);
        setInt(cols, 0);
        return 0;
    }
    // Rows may differ in length, so the column count is the widest row: rows of 3 and 5 cells
    // report 5.
    size_t widest = 0;
    for (const auto& row : *r)
        widest = std::max(widest, row.size());
    setInt(rows, static_cast<int>(r->size()));
    setInt(cols, static_cast<int>(widest));
    return 1;
}

int dwyco_list_get(DWYCO_LIST list, int row, const char* col, const char** val, int* len, int* type) {
    const auto* r = eng().lists.find(list);
    // A null col is looked up as an empty name.
    const Value* v = r ? findValue(*r, row, col ? col : "") : nullptr;
    if (!v)
        return 0;
    if (val)
        *val = v->bytes.c_str();
    setInt(len, static_cast<int>(v->bytes.size()));
    setInt(type, v->type);
    return 1;
}

int dwyco_list_release(DWYCO_LIST list) {
    Trace("dwyco_list_release").ptr("list", static_cast<const void*>(list));
    return eng().lists.release(list) ? 1 : 0;
}

} // extern "C"
