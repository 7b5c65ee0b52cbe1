/*
 * Mirrors one account file as a vector of uids kept in insertion order. load fills the vector from
 * the file. add and remove change it and, only when something changed, hand the whole file to
 * AccountWrites to be written, labelled with the set's name.
 */
#include "UidSetFile.h"

#include "AccountFolder.h"
#include "Uid.h"

#include <algorithm>

namespace kavio::engine {

UidSetFile::UidSetFile(std::filesystem::path path, std::string what, AccountWrites& writes)
    : path_(std::move(path)), what_(std::move(what)), writes_(writes) {}

void UidSetFile::load() {
    // The set is emptied first, so a missing or unreadable file leaves it empty.
    uids_.clear();
    const auto text = readWholeFile(path_);
    if (!text)
        return;
    for (const auto& line : splitLines(*text)) {
        auto uid = fromHex(line);
        // Only lines that decode to exactly 10 bytes are kept. A repeated uid keeps only its first
        // place.
        if (uid && uid->size() == static_cast<size_t>(kUidLength) && !contains(*uid))
            uids_.push_back(*uid);
    }
}

bool UidSetFile::add(const std::string& uid) {
    // Adding a uid already present writes nothing.
    if (contains(uid))
        return false;
    uids_.push_back(uid);
    save();
    return true;
}

bool UidSetFile::remove(const std::string& uid) {
    auto it = std::find(uids_.begin(), uids_.end(), uid);
    if (it == uids_.end())
        return false;
    uids_.erase(it);
    save();
    return true;
}

bool UidSetFile::contains(const std::string& uid) const {
    // This is a linear search over the vector.
    return std::find(uids_.begin(), uids_.end(), uid) != uids_.end();
}

void UidSetFile::save() const {
    std::vector<std::string> lines;
    for (const auto& uid : uids_)
        lines.push_back(toHex(uid));
    // The whole set is rewritten as one hex uid per line, in set order, for every change.
    writes_.write(path_, joinLines(lines), what_);
}

} // namespace kavio::engine
