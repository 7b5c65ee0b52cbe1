#include "UserRecords.h"

#include "Uid.h"

namespace kavio::engine {

namespace fs = std::filesystem;

UserRecords::UserRecords(fs::path folder, AccountWrites& writes)
    : folder_(std::move(folder)), writes_(writes) {}

void UserRecords::load() {
    users_.clear();
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.extension() != ".dif" || !it->is_regular_file(ec))
            continue;
        auto uid = fromHex(p.stem().string());
        if (!uid || uid->size() != static_cast<size_t>(kUidLength))
            continue;
        if (auto text = readWholeFile(p))
            users_[*uid] = parseFields(*text);
    }
}

const Fields* UserRecords::find(const std::string& uid) const {
    auto it = users_.find(uid);
    return it == users_.end() ? nullptr : &it->second;
}

bool UserRecords::update(const std::string& uid, const Fields& values) {
    const bool isNew = users_.find(uid) == users_.end();
    Fields& rec = users_[uid];
    bool changed = isNew;
    for (const auto& [k, v] : values) {
        auto it = rec.find(k);
        if (it == rec.end() || it->second != v) {
            rec[k] = v;
            changed = true;
        }
    }
    if (changed)
        writes_.write(fileOf(uid), formatFields(rec), "A user's details");
    return changed;
}

bool UserRecords::remove(const std::string& uid) {
    if (users_.erase(uid) == 0)
        return false;
    writes_.forget(fileOf(uid));
    std::error_code ec;
    if (inHeldFolder(folder_))
        fs::remove(fileOf(uid), ec);
    return true;
}

fs::path UserRecords::fileOf(const std::string& uid) const {
    return folder_ / (toHex(uid) + ".dif");
}

} // namespace kavio::engine
