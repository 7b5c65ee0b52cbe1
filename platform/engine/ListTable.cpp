/*
 * Hands out opaque list handles built from a growing serial and keeps each list with a note of
 * where it came from. Releases are checked against what was issued: releasing an unknown handle is
 * recorded as a fault instead of failing, and report() lists leaked lists and those faults.
 * clear() leaves the serial counter alone, so handles are not reused.
 */
#include "ListTable.h"

namespace kavio::engine {

namespace {
// Handles look like aligned pointers and are never null.
constexpr std::uintptr_t kHandleStep = 16;
constexpr std::uintptr_t kHandleBase = 0x10000;

std::uintptr_t serialOf(DWYCO_LIST list) {
    return reinterpret_cast<std::uintptr_t>(list);
}
} // namespace

DWYCO_LIST ListTable::add(Rows rows, std::string origin) {
    // Serial 1 gives kHandleBase + 16 and serial 2 gives kHandleBase + 32; every handle is a
    // nonzero multiple of 16 above the base.
    const std::uintptr_t handle = kHandleBase + kHandleStep * next_++;
    lists_[handle] = std::make_unique<Entry>(Entry{std::move(rows), std::move(origin)});
    return reinterpret_cast<DWYCO_LIST>(handle);
}

const Rows* ListTable::find(DWYCO_LIST list) const {
    auto it = lists_.find(serialOf(list));
    return it == lists_.end() ? nullptr : &it->second->rows;
}

bool ListTable::release(DWYCO_LIST list) {
    const std::uintptr_t handle = serialOf(list);
    auto it = lists_.find(handle);
    if (it != lists_.end()) {
        lists_.erase(it);
        return true;
    }
    // Serials are handed out in order, so any aligned handle below the next one was live once.
    const bool handedOut = handle >= kHandleBase + kHandleStep && (handle - kHandleBase) % kHandleStep == 0 &&
                           (handle - kHandleBase) / kHandleStep < next_;
    // E.g. with next_ at 3, kHandleBase + 32 is serial 2. It was handed out and is now gone, so
    // this is a second release. An unaligned or larger value was never handed out.
    if (handedOut)
        faults_.push_back("list #" + std::to_string((handle - kHandleBase) / kHandleStep) +
                          " released twice");
    else
        faults_.push_back("release of a list the engine never handed out");
    return false;
}

std::string ListTable::report() const {
    std::string out;
    for (const auto& [handle, entry] : lists_)
        out += "list #" + std::to_string((handle - kHandleBase) / kHandleStep) + " from " + entry->origin +
               " never released\n";
    for (const auto& f : faults_)
        out += f + "\n";
    return out;
}

void ListTable::clear() {
    lists_.clear();
    faults_.clear();
}

const Value* findValue(const Rows& rows, int row, const std::string& key) {
    if (row < 0 || static_cast<size_t>(row) >= rows.size())
        return nullptr;
    for (const auto& col : rows[static_cast<size_t>(row)])
        if (col.key == key)
            return &col.value;
    return nullptr;
}

} // namespace kavio::engine
