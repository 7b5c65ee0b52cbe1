#pragma once
// The contact store of one transport: contact id (exact, case-sensitive) to the contact as the
// transport reported it, held by value.
#include "ContactElement.h"

#include <optional>
#include <string>
#include <unordered_map>

class CContactMap {
public:
    // An iteration step: where GetNextAssoc goes next; false at the end. It names the next key,
    // so changing the map during an iteration may skip or end it but never reads a freed entry.
    class Position {
    public:
        Position() = default;
        explicit operator bool() const { return next_.has_value(); }

    private:
        friend class CContactMap;
        std::optional<std::string> next_;
    };

    CContactMap() = default;
    CContactMap(const CContactMap&) = delete;
    CContactMap& operator=(const CContactMap&) = delete;

    // Stores a verbatim copy of the contact under the key, replacing what was there.
    void SetAt(const std::string& key, const CContactElement& contact);
    // Copies the stored contact into out; false when the key is not stored.
    bool Lookup(const std::string& key, CContactElement& out) const;
    // The stored contact, for changes in place; null when the key is not stored.
    CContactElement* PLookup(const std::string& key);
    const CContactElement* PLookup(const std::string& key) const;
    bool RemoveKey(const std::string& key);
    void RemoveAll() { contacts_.clear(); }

    int GetCount() const { return static_cast<int>(contacts_.size()); }
    bool IsEmpty() const { return contacts_.empty(); }

    Position GetStartPosition() const;
    // Copies the entry at the position into key and contact (assigned verbatim) and moves the
    // position on. A position whose entry is gone ends the iteration without output.
    void GetNextAssoc(Position& position, std::string& key, CContactElement& contact) const;

private:
    using Map = std::unordered_map<std::string, CContactElement>;
    Position positionOf(Map::const_iterator it) const;

    Map contacts_;
};
