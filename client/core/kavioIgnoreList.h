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
    ~TKAV2IgnoreList();
    TKAV2IgnoreList(const TKAV2IgnoreList&) = delete;
    TKAV2IgnoreList& operator=(const TKAV2IgnoreList&) = delete;

    // Appends an entry, also for a user id that is there already, and writes ignore.dat.
    void Add(const std::string& UID, const std::string& Name);
    // Removes the first entry for exactly this user id text, and writes ignore.dat if there was one.
    void Remove(const std::string& UID);
    // The name of the first entry for exactly this user id text; empty when there is none.
    std::string FindName(const std::string& UID) const;

    std::vector<TKAV2IgnoreListItem> Items; // in list order, as ignore.dat holds them
    std::string FileName;

private:
    // Writes Items to ignore.dat (an empty list gives an empty file).
    void Save() const;
};

// The one ignore list while it exists.
extern TKAV2IgnoreList* IgnoreList;
