/*
 * Keeps entries in a list in arrival order, with a hash map from each key to its list node. List
 * iterators stay valid when other nodes are added or removed, so the map never needs rebuilding.
 */
#include "MSNContactList.h"

CMSNContactList::CMSNContactList(Key key) : key(std::move(key)) {}

bool CMSNContactList::add(const CContactElement& entry) {
    const std::string k = key(entry);
    if (contains(k) || isFull())
        return false;
    entries.push_back(entry);
    index.emplace(k, std::prev(entries.end()));
    return true;
}

const CContactElement* CMSNContactList::find(const std::string& k) const {
    const auto at = index.find(k);
    return at == index.end() ? nullptr : &*at->second;
}

bool CMSNContactList::remove(const std::string& k) {
    const auto at = index.find(k);
    if (at == index.end())
        return false;
    entries.erase(at->second);
    index.erase(at);
    return true;
}

void CMSNContactList::clear() {
    index.clear();
    entries.clear();
}
