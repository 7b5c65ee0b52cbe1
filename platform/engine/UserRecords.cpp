/*
 * Keeps one field record per uid, each stored in the account folder as a .dif file named by the
 * uid in hex. load rebuilds the map from the folder. update merges fields and writes the record
 * only when something changed. remove drops the record and its file. All writing goes through
 * AccountWrites.
 */
#include "UserRecords.h"

#include "Uid.h"

namespace kavio::engine {

namespace fs = std::filesystem;

UserRecords::UserRecords(fs::path folder, AccountWrites& writes)
    : folder_(std::move(folder)), writes_(writes) {}

void UserRecords::load() {
    // What waits lands first, so the files read are the account as it stands; a folder that
    // cannot be read leaves the records as they are.
    writes_.retry();
    const auto entries = listAccountFolder(folder_);
    if (!entries)
        return;
    // Old records are dropped only after the folder listing succeeded.
    users_.clear();
    for (const FolderEntry& entry : *entries) {
        const fs::path name = entry.name;
        if (name.extension() != ".dif" || entry.isFolder)
            continue;
        // The file name without ".dif" must decode to 10 bytes. Upper-case names are read too,
        // though fileOf writes lower case.
        auto uid = fromHex(name.stem().string());
        if (!uid || uid->size() != static_cast<size_t>(kUidLength))
            continue;
        // A file that cannot be read is skipped, and the rest still load.
        if (auto text = readWholeFile(folder_ / name))
            users_[*uid] = parseFields(*text);
    }
}

const Fields* UserRecords::find(const std::string& uid) const {
    auto it = users_.find(uid);
    return it == users_.end() ? nullptr : &it->second;
}

bool UserRecords::update(const std::string& uid, const Fields& values) {
    // This is checked before users_[uid], which would insert the uid.
    const bool isNew = users_.find(uid) == users_.end();
    Fields& rec = users_[uid];
    bool changed = isNew;
    // Fields not in values are kept. For example, a record {a=1} updated with {a=1} writes nothing
    // and returns false, while {b=2} makes {a=1,b=2} and writes it. A new uid always counts as
    // changed, even with no values.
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
    // An unknown uid returns false and no file removal is asked for.
    if (users_.erase(uid) == 0)
        return false;
    writes_.removeFile(fileOf(uid), "A user's removal");
    return true;
}

fs::path UserRecords::fileOf(const std::string& uid) const {
    // The lower-case hex name matches what load decodes.
    return folder_ / (toHex(uid) + ".dif");
}

} // namespace kavio::engine
