/*
 * Entry numbers stay stable while old entries are dropped: first_ counts every entry ever removed,
 * and a number is its entry's offset past first_.
 */
#include "CallLog.h"

namespace kavio::engine {

size_t CallLog::open(std::string name, bool isCallback) {
    // Trimming kKeep at a time keeps erasing rare: at 40000 entries the oldest 20000 go at once,
    // and first_ moves up by 20000.
    if (entries_.size() >= 2 * kKeep) {
        entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(kKeep));
        first_ += kKeep;
    }
    entries_.push_back({std::move(name), isCallback, {}});
    return first_ + entries_.size() - 1;
}

void CallLog::addArg(size_t entry, std::string name, std::string value) {
    if (entry >= first_ && entry - first_ < entries_.size())
        entries_[entry - first_].args.push_back({std::move(name), std::move(value)});
}

void CallLog::clear() {
    first_ += entries_.size();
    entries_.clear();
}

} // namespace kavio::engine
