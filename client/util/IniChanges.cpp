/*
 * Keeps an ordered list of section/key/value changes, matched by ASCII case-insensitive names;
 * Merge replays another list through Set.
 */
#include "IniChanges.h"

#include <algorithm>

bool TIniChanges::SameName(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // Lowering affects ASCII letters only, independent of locale; the four-iterator form makes
    // names of different lengths unequal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&lower](char x, char y) { return lower(x) == lower(y); });
}

void TIniChanges::Set(std::string_view section, std::string_view key, std::string_view value) {
    // A linear search: at most one entry per section and key.
    auto it = std::find_if(changes_.begin(), changes_.end(), [&](const Change& c) {
        return SameName(c.Section, section) && SameName(c.Key, key);
    });
    if (it != changes_.end())
        it->Value = value;
    else
        changes_.push_back({std::string(section), std::string(key), std::string(value)});
}

void TIniChanges::Merge(const TIniChanges& later) {
    // Keys new to this list are appended after its own, in later's order.
    for (const Change& c : later.changes_)
        Set(c.Section, c.Key, c.Value);
}
