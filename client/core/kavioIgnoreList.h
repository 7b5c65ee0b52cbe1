#pragma once
// Names for the users the engine ignores (its own ignore list holds only user ids), kept in
// ignore.dat in the client's folder: one line per entry, the user id text, "|" and the name.
#include <string>
#include <vector>

class TKAV2IgnoreListItem {
public:
    std::string UID;
    std::string Name;
};

class TKAV2IgnoreList {
public:
    // Reads ignore.dat when it is there; lines without "|" are skipped.
    TKAV2IgnoreList();
    // Writes ignore.dat in the order of Items (an empty list gives an empty file).
    ~TKAV2IgnoreList();
    TKAV2IgnoreList(const TKAV2IgnoreList&) = delete;
    TKAV2IgnoreList& operator=(const TKAV2IgnoreList&) = delete;

    // Appends an entry, also for a user id that is there already.
    void Add(const std::string& UID, const std::string& Name);
    // Removes the first entry for exactly this user id text.
    void Remove(const std::string& UID);
    // The name of the first entry for exactly this user id text; empty when there is none.
    std::string FindName(const std::string& UID) const;

    std::vector<TKAV2IgnoreListItem> Items;
    std::string FileName;
    // Cleared after an account restore: the restored ignore.dat must not be overwritten.
    bool WriteOnFree = true;
};

// The one ignore list while it exists.
extern TKAV2IgnoreList* IgnoreList;
