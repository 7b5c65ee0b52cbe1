#pragma once
// The log of every engine call and every callback fired, with decoded arguments. It keeps the
// most recent entries only, so a long-running client does not grow it without end.
#include "dwyco_script.h"

#include <deque>
#include <string>

namespace kavio::engine {

class CallLog {
public:
    // Appends an entry and returns its number.
    size_t open(std::string name, bool isCallback);
    // Adds an argument to an entry; ignored when the entry is gone (cleared or dropped).
    void addArg(size_t entry, std::string name, std::string value);
    const std::deque<dwyco_script::Call>& entries() const { return entries_; }
    void clear();

private:
    static constexpr size_t kKeep = 20000; // a few MB at most
    std::deque<dwyco_script::Call> entries_;
    size_t first_ = 0; // number of entries_.front()
};

} // namespace kavio::engine
