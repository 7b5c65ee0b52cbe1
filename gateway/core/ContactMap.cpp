/*
 * Stores contacts by id in an unordered_map and copies them in and out by plain assignment.
 * Iteration keeps only the next key and looks it up again at each step, so a removed key ends the
 * walk instead of reaching a freed entry.
 */
#include "ContactMap.h"

void CContactMap::SetAt(const std::string& key, const CContactElement& contact) {
    // operator[] default-constructs a missing entry, then assignment makes it a verbatim copy.
    contacts_[key] = contact;
}

bool CContactMap::Lookup(const std::string& key, CContactElement& out) const {
    const auto it = contacts_.find(key);
    if (it == contacts_.end()) {
        return false;
    }
    out = it->second;
    return true;
}

CContactElement* CContactMap::PLookup(const std::string& key) {
    const auto it = contacts_.find(key);
    return it == contacts_.end() ? nullptr : &it->second;
}

const CContactElement* CContactMap::PLookup(const std::string& key) const {
    const auto it = contacts_.find(key);
    return it == contacts_.end() ? nullptr : &it->second;
}

bool CContactMap::RemoveKey(const std::string& key) {
    // True only when an entry was erased.
    return contacts_.erase(key) > 0;
}

// The end iterator gives an empty position, which tests false.
CContactMap::Position CContactMap::positionOf(Map::const_iterator it) const {
    Position position;
    if (it != contacts_.end()) {
        position.next_ = it->first;
    }
    return position;
}

CContactMap::Position CContactMap::GetStartPosition() const {
    return positionOf(contacts_.begin());
}

void CContactMap::GetNextAssoc(Position& position, std::string& key, CContactElement& contact) const {
    // An ended position leaves key and contact untouched.
    if (!position.next_) {
        return;
    }
    // Found again by key; if that key has been removed, the iteration ends.
    auto it = contacts_.find(*position.next_);
    if (it == contacts_.end()) {
        position = Position();
        return;
    }
    key = it->first;
    contact = it->second;
    // The order is the map's own and is unspecified; an insert that rehashes can change which keys
    // follow.
    position = positionOf(++it);
}
