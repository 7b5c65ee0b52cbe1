#pragma once
// One of the notification server's lists (FL, AL, BL, RL, or the groups): each key once, found by
// hash, kept in the order the server named them, and never more than kLimit entries.
#include "ContactElement.h"

#include <functional>
#include <list>
#include <string>
#include <unordered_map>

class CMSNContactList {
public:
    // What an entry is known by: the contact id, or the group id for the groups.
    using Key = std::function<std::string(const CContactElement&)>;

    // Far above any real account (servers kept forward lists to a thousand contacts at most): a
    // server that names more entries cannot make the list grow without bound.
    static constexpr size_t kLimit = 10000;

    explicit CMSNContactList(Key key);
    CMSNContactList(const CMSNContactList&) = delete;
    CMSNContactList& operator=(const CMSNContactList&) = delete;

    // A copy joins the list; false, and nothing changes, when its key is there already or the list
    // is full.
    bool add(const CContactElement& entry);
    bool isFull() const { return entries.size() >= kLimit; }
    bool contains(const std::string& key) const { return index.count(key) > 0; }
    // The stored entry, or null.
    const CContactElement* find(const std::string& key) const;
    // False when the key was not there.
    bool remove(const std::string& key);
    void clear();
    size_t size() const { return entries.size(); }

    std::list<CContactElement>::const_iterator begin() const { return entries.begin(); }
    std::list<CContactElement>::const_iterator end() const { return entries.end(); }

private:
    Key key;
    std::list<CContactElement> entries;
    std::unordered_map<std::string, std::list<CContactElement>::iterator> index;
};
