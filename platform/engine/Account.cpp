/*
 * Loads the own account's identity and details from its folder, making a new random identity when
 * the stored one is missing or malformed. Each changed detail is handed to the write queue as a
 * rewrite of the whole info file.
 */
#include "Account.h"

#include "Uid.h"

#include <random>

namespace kavio::engine {

namespace {
std::string randomBytes(size_t n) {
    std::random_device rd;
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out += static_cast<char>(rd() & 0xFF);
    return out;
}
} // namespace

Account::Account(std::filesystem::path folder, AccountWrites& writes)
    : folder_(std::move(folder)), writes_(writes) {}

void Account::load() {
    uid_.clear();
    if (auto text = readWholeFile(folder_ / "auth")) {
        auto fields = parseFields(*text);
        auto uid = fromHex(fields["uid"]);
        // A stored uid is kept only when it decodes from hex to exactly kUidLength bytes; anything
        // else counts as no identity and is replaced.
        if (uid && uid->size() == static_cast<size_t>(kUidLength))
            uid_ = *uid;
    }
    if (uid_.empty()) {
        uid_ = randomBytes(kUidLength);
        Fields auth{{"uid", toHex(uid_)}, {"token", toHex(randomBytes(16))}};
        writes_.write(folder_ / "auth", formatFields(auth), "Your account's identity");
    }
    info_.clear();
    if (auto text = readWholeFile(folder_ / "info"))
        info_ = parseFields(*text);
}

std::string Account::get(const std::string& key) const {
    auto it = info_.find(key);
    return it == info_.end() ? std::string() : it->second;
}

bool Account::set(const std::string& key, const std::string& value) {
    auto it = info_.find(key);
    // Setting a value equal to the stored one returns false and writes nothing.
    if (it != info_.end() && it->second == value)
        return false;
    info_[key] = value;
    writes_.write(folder_ / "info", formatFields(info_), "Your account's details");
    return true;
}

} // namespace kavio::engine
