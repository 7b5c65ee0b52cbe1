/*
 * Keeps an account's messages in memory, reads them from the account folder on open(), and mirrors
 * each change to disk through AccountWrites. Unsaved messages sit in a NumberedMap by id, so
 * listings can pick up only new arrivals; saved ones are grouped by peer, then by id. Files hold
 * key/value fields made by toFields() and read back by fromFields(), while a file's name,
 * extension and folder give the id, the sent state and a peer check. Adding, downloading or saving
 * a local message returns false before open().
 */
#include "MessageStore.h"

#include "Uid.h"

#include <algorithm>
#include <cctype>
#include <random>

namespace kavio::engine {

namespace fs = std::filesystem;
using dwyco_script::Row;
using dwyco_script::Rows;
using dwyco_script::Value;

namespace {

constexpr size_t kMaxIdLength = 64;

// An attachment name is a plain base name of our own making.
bool validAttachment(const std::string& name) {
    // A leading dot is refused, which excludes "." and ".."; since no slash is allowed, the name
    // cannot leave the message's folder.
    if (name.empty() || name.size() > 128 || name[0] == '.')
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
    });
}

// A missing key reads as empty text, which fromFields() turns into that field's default.
std::string get(const Fields& f, const std::string& key) {
    auto it = f.find(key);
    return it == f.end() ? std::string() : it->second;
}

// Only a number that spans the whole text counts: "12x", an empty text or a value out of range all
// give dflt.
long long toNumber(const std::string& s, long long dflt) {
    try {
        size_t used = 0;
        const long long v = std::stoll(s, &used);
        return used == s.size() ? v : dflt;
    } catch (...) {
        return dflt;
    }
}

// Five columns in local time, prefix + "000" to "004": year, day of the year counted from 1, hour,
// minute, second. Prefix "003" yields keys "003000" to "003004".
void addDate(Row& row, const std::string& prefix, std::time_t date) {
    std::tm tm{};
    localtime_r(&date, &tm);
    row.push_back({prefix + "000", Value::number(tm.tm_year + 1900)});
    row.push_back({prefix + "001", Value::number(tm.tm_yday + 1)});
    row.push_back({prefix + "002", Value::number(tm.tm_hour)});
    row.push_back({prefix + "003", Value::number(tm.tm_min)});
    row.push_back({prefix + "004", Value::number(tm.tm_sec)});
}

// Oldest first; messages of the same second by id.
std::vector<const StoredMessage*> byDate(std::vector<const StoredMessage*> messages) {
    // The id tie-break gives messages of the same second the same order on every call.
    std::sort(messages.begin(), messages.end(), [](const StoredMessage* a, const StoredMessage* b) {
        return a->date != b->date ? a->date < b->date : a->id < b->id;
    });
    return messages;
}

std::vector<const StoredMessage*> byDate(const std::map<std::string, StoredMessage>& messages) {
    std::vector<const StoredMessage*> out;
    out.reserve(messages.size());
    for (const auto& [id, m] : messages)
        out.push_back(&m);
    return byDate(std::move(out));
}

// Column 005 is "t" for a message already local and nil for one the server still holds.
Row unsavedRow(const StoredMessage& m) {
    Row r{{"000", Value::data(m.creator)}, {"001", Value::text("")}, {"002", Value::text(m.id)}};
    addDate(r, "003", m.date);
    r.push_back({"005", m.onServer ? Value::nil() : Value::text("t")});
    return r;
}

// Sorted by date whatever order the caller gathered them in.
Rows unsavedRowsOf(std::vector<const StoredMessage*> messages) {
    Rows rows;
    rows.reserve(messages.size());
    for (const StoredMessage* m : byDate(std::move(messages)))
        rows.push_back(unsavedRow(*m));
    return rows;
}

// User ids are stored as hex. onServer and attachmentBytes are not stored, and on load sent is
// taken from the file's extension.
Fields toFields(const StoredMessage& m) {
    Fields f{{"id", m.id},
             {"peer", toHex(m.peer)},
             {"creator", toHex(m.creator)},
             {"date", std::to_string(static_cast<long long>(m.date))},
             {"sent", m.sent ? "1" : "0"},
             {"special", std::to_string(m.special)},
             {"noforward", m.noForward ? "1" : "0"},
             {"attachment", m.attachment},
             {"text", m.text},
             {"layers", std::to_string(m.forwarded.size())}};
    for (size_t i = 0; i < m.forwarded.size(); ++i) {
        f["layer" + std::to_string(i) + ".creator"] = toHex(m.forwarded[i].creator);
        f["layer" + std::to_string(i) + ".text"] = m.forwarded[i].text;
    }
    return f;
}

std::optional<StoredMessage> fromFields(const Fields& f) {
    StoredMessage m;
    m.id = get(f, "id");
    auto peer = fromHex(get(f, "peer"));
    auto creator = fromHex(get(f, "creator"));
    // Only the id and the two uids can reject a file. Other bad fields fall back: date 0, special
    // -1, an unsafe attachment name cleared, at most 64 layers, and an unreadable layer creator
    // left empty.
    if (!MessageStore::validId(m.id) || !peer || peer->size() != static_cast<size_t>(kUidLength) || !creator)
        return std::nullopt;
    m.peer = *peer;
    m.creator = *creator;
    m.date = static_cast<std::time_t>(toNumber(get(f, "date"), 0));
    m.sent = get(f, "sent") == "1";
    m.special = static_cast<int>(toNumber(get(f, "special"), -1));
    m.noForward = get(f, "noforward") == "1";
    m.attachment = get(f, "attachment");
    if (!m.attachment.empty() && !validAttachment(m.attachment))
        m.attachment.clear();
    m.text = get(f, "text");
    const long long layers = std::clamp(toNumber(get(f, "layers"), 0), 0LL, 64LL);
    for (long long i = 0; i < layers; ++i) {
        const std::string key = "layer" + std::to_string(i);
        m.forwarded.push_back(
            {fromHex(get(f, key + ".creator")).value_or(std::string()), get(f, key + ".text")});
    }
    return m;
}

} // namespace

// Top-level .urd files load as unsaved, and .bod or .snt files inside .usr folders load as saved;
// anything else, the trash folder included, is skipped. An unreadable folder reads as empty.
void MessageStore::open(const fs::path& folder, AccountWrites& writes) {
    close();
    folder_ = folder;
    writes_ = &writes;
    for (const FolderEntry& entry : listAccountFolder(folder_).value_or(std::vector<FolderEntry>())) {
        const fs::path p = folder_ / entry.name;
        if (p.extension() == ".urd" && !entry.isFolder)
            loadFile(p, false);
        else if (p.extension() == ".usr" && entry.isFolder)
            for (const FolderEntry& in : listAccountFolder(p).value_or(std::vector<FolderEntry>())) {
                const auto ext = fs::path(in.name).extension();
                if ((ext == ".bod" || ext == ".snt") && !in.isFolder)
                    loadFile(p / in.name, true);
            }
    }
}

void MessageStore::close() {
    folder_.clear();
    writes_ = nullptr;
    unsaved_.clear();
    saved_.clear();
}

void MessageStore::loadFile(const fs::path& file, bool isSaved) {
    auto text = readWholeFile(file);
    if (!text)
        return;
    auto m = fromFields(parseFields(*text));
    // A file whose name does not match its content is not ours.
    if (!m || file.stem().string() != m->id)
        return;
    if (isSaved) {
        m->sent = file.extension() == ".snt";
        // A saved file must also sit in the folder named after its own peer.
        if (file.parent_path().filename().string() != toHex(m->peer) + ".usr")
            return;
        saved_[m->peer][m->id] = std::move(*m);
    } else {
        m->sent = false;
        // Inserting through NumberedMap numbers the message, so messages read at open are listed
        // by unsavedRowsSince with mark 0.
        unsaved_[m->id] = std::move(*m);
    }
}

std::string MessageStore::newId() {
    static std::random_device rd;
    std::string bytes;
    // Ten random bytes give twenty hex characters, within kMaxIdLength.
    for (int i = 0; i < 10; ++i)
        bytes += static_cast<char>(rd() & 0xFF);
    return toHex(bytes);
}

bool MessageStore::validId(const std::string& id) {
    return !id.empty() && id.size() <= kMaxIdLength && std::all_of(id.begin(), id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c));
    });
}

fs::path MessageStore::userFolder(const std::string& peer) const {
    return folder_ / (toHex(peer) + ".usr");
}

fs::path MessageStore::fileOf(const StoredMessage& m, bool isSaved) const {
    if (!isSaved)
        return folder_ / (m.id + ".urd");
    return userFolder(m.peer) / (m.id + (m.sent ? ".snt" : ".bod"));
}

fs::path MessageStore::attachmentPath(const StoredMessage& m, bool isSaved) const {
    if (m.attachment.empty())
        return {};
    return (isSaved ? userFolder(m.peer) : folder_) / m.attachment;
}

bool MessageStore::write(const StoredMessage& m, bool isSaved, const std::string& what) {
    if (folder_.empty() || !writes_)
        return false;
    bool written = true;
    if (!m.attachmentBytes.empty())
        written = writes_->write(attachmentPath(m, isSaved), m.attachmentBytes, what);
    // Both writes are tried, so the message file is written even when the attachment was not;
    // false comes back if either failed.
    return writes_->write(fileOf(m, isSaved), formatFields(toFields(m)), what) && written;
}

void MessageStore::forget(const StoredMessage& m, bool isSaved) {
    if (!writes_)
        return;
    writes_->forget(fileOf(m, isSaved));
    if (!m.attachment.empty())
        writes_->forget(attachmentPath(m, isSaved));
}

bool MessageStore::addUnsaved(StoredMessage m) {
    // A duplicate id is refused in either set, because find() looks through both.
    if (!validId(m.id) || (!m.attachment.empty() && !validAttachment(m.attachment)) || find(m.id))
        return false;
    m.sent = false;
    // The server keeps a held message's attachment until it is fetched. One that cannot be
    // written now is kept all the same.
    if (!m.onServer) {
        // Only a message the server holds may be added before open(); a local one needs a folder.
        if (folder_.empty())
            return false;
        write(m, false, "A received message");
        // The bytes are now on disk or kept by AccountWrites, so the entry in memory does not hold
        // them.
        m.attachmentBytes.clear();
    }
    unsaved_[m.id] = std::move(m);
    return true;
}

bool MessageStore::addSaved(StoredMessage m) {
    if (!validId(m.id) || (!m.attachment.empty() && !validAttachment(m.attachment)) || find(m.id))
        return false;
    m.onServer = false;
    if (folder_.empty())
        return false;
    write(m, true, m.sent ? "A sent message" : "A message");
    m.attachmentBytes.clear();
    // Copied first because m is moved from in the next line, so the map keys must not depend on
    // the order in which operands are evaluated.
    const std::string peer = m.peer, id = m.id;
    saved_[peer][id] = std::move(m);
    return true;
}

const StoredMessage* MessageStore::unsaved(const std::string& id) const {
    auto it = unsaved_.find(id);
    return it == unsaved_.end() ? nullptr : &it->second;
}

const StoredMessage* MessageStore::saved(const std::string& peer, const std::string& id) const {
    auto user = saved_.find(peer);
    if (user == saved_.end())
        return nullptr;
    auto it = user->second.find(id);
    return it == user->second.end() ? nullptr : &it->second;
}

const StoredMessage* MessageStore::find(const std::string& id) const {
    if (const auto* m = unsaved(id))
        return m;
    // Saved messages are found by scanning every peer's map.
    for (const auto& [peer, messages] : saved_)
        if (auto it = messages.find(id); it != messages.end())
            return &it->second;
    return nullptr;
}

bool MessageStore::download(const std::string& id) {
    auto it = unsaved_.find(id);
    if (it == unsaved_.end() || !it->second.onServer)
        return false;
    // Working on a copy leaves the held message untouched when no folder is open.
    StoredMessage copy = it->second;
    copy.onServer = false;
    if (folder_.empty())
        return false;
    write(copy, false, "A received message");
    copy.attachmentBytes.clear();
    // Assigning through the iterator keeps the message's number, so it is not listed again as
    // newly come.
    it->second = std::move(copy);
    return true;
}

bool MessageStore::save(const std::string& id) {
    auto it = unsaved_.find(id);
    if (it == unsaved_.end() || it->second.onServer)
        return false;
    const StoredMessage& m = it->second;
    if (folder_.empty() || !writes_)
        return false;
    // Until the saved copy is on disk the received one stays, and the message stays unsaved.
    if (!write(m, true, "A saved message")) {
        // Dropping the kept saved copy stops it from being written later, while the message stays
        // unsaved.
        writes_->forget(fileOf(m, true));
        return false;
    }
    // The attachment follows it and the received copy goes; what the folder refuses now is kept
    // and made once it takes it.
    if (!m.attachment.empty())
        writes_->moveFile(attachmentPath(m, false), attachmentPath(m, true), "A saved message");
    writes_->removeFile(fileOf(m, false), "A saved message");
    // Moved out before the erase, since m refers into the entry being erased.
    StoredMessage moved = std::move(it->second);
    unsaved_.erase(it);
    const std::string peer = moved.peer;
    saved_[peer][id] = std::move(moved);
    return true;
}

void MessageStore::toTrash(const fs::path& file) {
    if (writes_)
        writes_->moveFile(file, folder_ / "trash" / file.filename(), "A message's deletion");
}

bool MessageStore::deleteUnsaved(const std::string& id) {
    auto it = unsaved_.find(id);
    if (it == unsaved_.end())
        return false;
    // A message still on the server has no files, so only its entry goes.
    if (!it->second.onServer) {
        // forget comes first so that a kept write cannot recreate the file after it has moved to
        // the trash.
        forget(it->second, false);
        toTrash(fileOf(it->second, false));
        if (!it->second.attachment.empty())
            toTrash(attachmentPath(it->second, false));
    }
    unsaved_.erase(it);
    return true;
}

bool MessageStore::deleteSaved(const std::string& peer, const std::string& id) {
    auto user = saved_.find(peer);
    if (user == saved_.end())
        return false;
    auto it = user->second.find(id);
    if (it == user->second.end())
        return false;
    forget(it->second, true);
    toTrash(fileOf(it->second, true));
    if (!it->second.attachment.empty())
        toTrash(attachmentPath(it->second, true));
    user->second.erase(it);
    return true;
}

bool MessageStore::emptyTrash() {
    if (folder_.empty() || !writes_)
        return false;
    return writes_->removeFolder(folder_ / "trash", "The emptying of the trash");
}

// from keeps only messages whose peer (the sender of a received message) matches; without it every
// unsaved message is listed.
Rows MessageStore::unsavedRows(const std::optional<std::string>& from) const {
    std::vector<const StoredMessage*> listed;
    for (const auto& [id, m] : unsaved_)
        if (!from || m.peer == *from)
            listed.push_back(&m);
    return unsavedRowsOf(std::move(listed));
}

Rows MessageStore::unsavedRowsSince(std::uint64_t& mark) const {
    // E.g. with mark 5 and messages numbered 6 and 7 since then, both are listed and mark becomes
    // 7. A message deleted meanwhile is not listed, and numbers start at 1, so mark 0 takes all.
    std::vector<const StoredMessage*> came = unsaved_.since(mark);
    mark = unsaved_.last();
    return unsavedRowsOf(std::move(came));
}

Row MessageStore::bodyRow(const StoredMessage& m) {
    Row r{{"000", Value::text(m.id)}, {"001", Value::data(m.creator)}};
    // The engine names a missing attachment "nil".
    r.push_back({"003", m.attachment.empty() ? Value{DWYCO_TYPE_NIL, "nil"} : Value::text(m.attachment)});
    addDate(r, "004", m.date);
    // Column 005 is "t" for a sent message and nil for a received one.
    r.push_back({"005", m.sent ? Value::text("t") : Value::nil()});
    r.push_back({"009", Value::text(m.text)});
    return r;
}

Rows MessageStore::bodyRows(const std::string& peer, bool withSent) const {
    Rows rows;
    auto user = saved_.find(peer);
    if (user == saved_.end())
        return rows;
    // withSent false leaves out the messages this account sent; an unknown peer gives no rows.
    for (const StoredMessage* m : byDate(user->second))
        if (withSent || !m->sent)
            rows.push_back(bodyRow(*m));
    return rows;
}

Rows MessageStore::layerRows(const StoredMessage& m) {
    // The first row is the message itself with its id; one row per forwarded layer follows,
    // outermost first, holding only creator and text.
    Rows rows{Row{{"000", Value::text(m.id)}, {"001", Value::data(m.creator)}, {"009", Value::text(m.text)}}};
    for (const auto& layer : m.forwarded)
        rows.push_back(Row{{"001", Value::data(layer.creator)}, {"009", Value::text(layer.text)}});
    return rows;
}

} // namespace kavio::engine
