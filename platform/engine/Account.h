#pragma once
// The own account: its identity (file "auth", owner-only) and its data (file "info"), read at
// start and rewritten whenever a value changes.
#include "AccountFolder.h"
#include "AccountWrites.h"

#include <filesystem>
#include <string>

namespace kavio::engine {

class Account {
public:
    Account(std::filesystem::path folder, AccountWrites& writes);
    // Reads both files; without an identity a new one is made and written.
    void load();
    const std::string& uid() const { return uid_; }
    // Values of "info": handle, email, location, description, real_name, invisible, pal_auth.
    std::string get(const std::string& key) const;
    // True when the value changed (and the file was rewritten, or kept to be).
    bool set(const std::string& key, const std::string& value);

private:
    std::filesystem::path folder_;
    AccountWrites& writes_;
    std::string uid_;
    Fields info_;
};

} // namespace kavio::engine
