#pragma once
// An ordered set of uids kept in one account file (pals, ignore, always, never, igrant,
// theygrnt, accept): one uid in hex per line, rewritten whenever it changes.
#include "AccountWrites.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kavio::engine {

class UidSetFile {
public:
    // What names the set for the user when it cannot be saved ("The pal list").
    UidSetFile(std::filesystem::path path, std::string what, AccountWrites& writes);
    // Reads the file; a missing file is an empty set, lines that are not uids are dropped.
    void load();
    // Each returns true when the set changed (and the file was rewritten, or kept to be).
    bool add(const std::string& uid);
    bool remove(const std::string& uid);
    bool contains(const std::string& uid) const;
    const std::vector<std::string>& uids() const { return uids_; }

private:
    void save() const;
    std::filesystem::path path_;
    std::string what_;
    AccountWrites& writes_;
    std::vector<std::string> uids_;
};

} // namespace kavio::engine
