#pragma once
// Users on record: one file "<uid in hex>.dif" per user with name, location, description and,
// for the own user, the profile (rating, profile, extra, picture in hex).
#include "AccountFolder.h"
#include "AccountWrites.h"

#include <filesystem>
#include <map>
#include <string>

namespace kavio::engine {

class UserRecords {
public:
    UserRecords(std::filesystem::path folder, AccountWrites& writes);
    void load();
    const Fields* find(const std::string& uid) const;
    // Merges the values into the user's record; true when something changed (file rewritten, or
    // kept to be).
    bool update(const std::string& uid, const Fields& values);
    bool remove(const std::string& uid);
    const std::map<std::string, Fields>& all() const { return users_; }

private:
    std::filesystem::path fileOf(const std::string& uid) const;
    std::filesystem::path folder_;
    AccountWrites& writes_;
    std::map<std::string, Fields> users_;
};

} // namespace kavio::engine
