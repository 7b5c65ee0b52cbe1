#include "kavioInbox.h"

#include "AtomicFile.h"
#include "KWFiles.h"
#include "TableFile.h"
#include "TableTransaction.h"
#include "UnsavedFiles.h"

#include <cerrno>
#include <charconv>
#include <optional>

using ktabledb::ColumnType;
using ktabledb::TableResult;
using ktabledb::TableRow;

namespace {

// Column positions of the table "Messages".
enum Col {
    cID,
    cUserName,
    cLocation,
    cOriginalDate,
    cDateLocal,
    cResolved,
    cReadState,
    cKind,
    cIsSpecial,
    cSpecialKind,
    cHidden
};

const ktabledb::TableSchema& messagesTable() {
    static const ktabledb::TableSchema schema{"Messages",
                                              {{"ID", ColumnType::String, 20},
                                               {"UserName", ColumnType::String, 255},
                                               {"Location", ColumnType::String, 255},
                                               {"OriginalDate", ColumnType::String, 40},
                                               {"DateLocal", ColumnType::DateTime},
                                               {"Resolved", ColumnType::Boolean},
                                               {"ReadState", ColumnType::Integer},
                                               {"Kind", ColumnType::Integer},
                                               {"IsSpecial", ColumnType::Boolean},
                                               {"SpecialKind", ColumnType::Integer},
                                               {"Hidden", ColumnType::Boolean}},
                                              "ByID",
                                              "ID"};
    return schema;
}

TableRow toRow(const TkavioMessageItem& m) {
    return {m.ID,
            m.UserName,
            m.Location,
            m.OriginalDate,
            m.DateLocal,
            m.Resolved,
            std::int64_t{m.ReadState},
            std::int64_t{m.Kind},
            m.IsSpecial,
            std::int64_t{m.SpecialKind},
            m.Hidden};
}

TkavioMessageItem fromRow(const TableRow& row) {
    TkavioMessageItem m;
    m.ID = std::get<std::string>(row[cID]);
    m.UserName = std::get<std::string>(row[cUserName]);
    m.Location = std::get<std::string>(row[cLocation]);
    m.OriginalDate = std::get<std::string>(row[cOriginalDate]);
    m.DateLocal = std::get<ktabledb::DateTime>(row[cDateLocal]);
    m.Resolved = std::get<bool>(row[cResolved]);
    m.SetReadState(std::get<std::int64_t>(row[cReadState]));
    m.Kind = static_cast<std::uint8_t>(std::get<std::int64_t>(row[cKind]));
    m.IsSpecial = std::get<bool>(row[cIsSpecial]);
    m.SpecialKind = static_cast<std::uint8_t>(std::get<std::int64_t>(row[cSpecialKind]));
    m.Hidden = std::get<bool>(row[cHidden]);
    return m;
}

// Rewrites the table in a file that nobody else has open yet. Nothing here needs a journal or
// its own syncs: the file is synced and renamed into place afterwards, or thrown away.
TableResult writeIndex(const std::string& path, const std::vector<TableRow>& rows) {
    ktabledb::TableFile db;
    TableResult result = db.open(path, ktabledb::OpenMode::Existing);
    if (result)
        result = db.execute("PRAGMA journal_mode=OFF");
    if (result)
        result = db.execute("PRAGMA synchronous=OFF");
    if (result) {
        ktabledb::TableTransaction transaction(db);
        result = transaction.started();
        if (result)
            result = db.createTable(messagesTable());
        if (result)
            result = db.empty(messagesTable());
        if (result)
            result = db.append(messagesTable(), rows);
        if (result)
            result = transaction.commit();
    }
    // The records are in by now; a file that could not be compacted only stays larger.
    if (result)
        (void)db.compact();
    db.close();
    return result;
}

std::string legacyFile() {
    return KWFiles::AppFolder() + "inbox.kav";
}

// Lines end with CR LF, LF or CR.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

std::optional<std::int64_t> decimal(const std::string& text) {
    std::int64_t value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || text.empty())
        return std::nullopt;
    return value;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TkavioMessageItem::TkavioMessageItem() : DateLocal(std::chrono::system_clock::now()) {}

void TkavioMessageItem::SetReadState(std::int64_t state) {
    if (state >= 1 && state <= 5)
        ReadState = static_cast<std::uint8_t>(state);
}

// ---------------------------------------------------------------------------------------------

void TkavioMessageCollection::AddOrUpdate(const TkavioMessageItem& entry) {
    if (TkavioMessageItem* existing = FindByID(entry.ID)) {
        if (existing != &entry) {
            // An entry without a date has not been resolved yet: its read state is the one to keep.
            if (!existing->OriginalDate.empty())
                existing->ReadState = entry.ReadState;
            existing->Kind = entry.Kind;
            existing->SpecialKind = entry.SpecialKind;
            existing->FurtherText = entry.FurtherText;
            existing->OriginalDate = entry.OriginalDate;
            existing->DateLocal = entry.DateLocal;
            existing->Hidden = entry.Hidden;
            existing->IsSpecial = entry.IsSpecial;
            existing->Location = entry.Location;
            existing->Resolved = entry.Resolved;
            existing->UserName = entry.UserName;
        }
    } else {
        items_.push_back(std::make_unique<TkavioMessageItem>(entry));
        byId_.emplace(items_.back()->ID, items_.back().get());
    }
    owner_.Changed();
    if (owner_.Loading() || !owner_.OnNewMessage)
        return;
    if (!entry.IsSpecial || entry.SpecialKind == 0 || entry.SpecialKind == 4 || entry.SpecialKind == 5)
        owner_.OnNewMessage(entry);
}

TkavioMessageItem* TkavioMessageCollection::FindByID(const std::string& id) {
    const auto found = byId_.find(id);
    return found == byId_.end() ? nullptr : found->second;
}

int TkavioMessageCollection::IndexOfID(const std::string& id) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i]->ID == id)
            return static_cast<int>(i);
    }
    return -1;
}

bool TkavioMessageCollection::RemoveByID(const std::string& id) {
    int index = IndexOfID(id);
    if (index < 0)
        return false;
    Delete(index);
    return true;
}

void TkavioMessageCollection::Delete(int index) {
    if (index < 0 || index >= Count())
        return;
    byId_.erase(items_[static_cast<size_t>(index)]->ID);
    items_.erase(items_.begin() + index);
    owner_.Changed();
}

// ---------------------------------------------------------------------------------------------

TkavioInbox::TkavioInbox() : Messages(*this), InboxFile(KWFiles::AppFolder() + "kavio.tdb") {}

TkavioInbox::~TkavioInbox() {
    if (!WriteOnFree)
        return;
    try {
        Save();
    } catch (...) {
        // Nothing can be reported from here.
    }
}

TableResult TkavioInbox::Load() {
    struct LoadingFlag {
        bool& flag;
        explicit LoadingFlag(bool& f) : flag(f) { flag = true; }
        ~LoadingFlag() { flag = false; }
    };
    bool imported = false;
    TableResult result;
    {
        LoadingFlag guard(loading_);
        imported = ImportLegacy();
        // Through the client folder the client holds, wherever it is: never another account's.
        AtomicFile::ReadThrough(InboxFile, [&](const std::string& path) { result = ReadIndex(path); });
    }
    // The old file goes only once its entries are safely in the new one; a failed read of the
    // new one must not be overwritten by a save either, so the import waits for the next run.
    if (imported && result) {
        result = Save();
        if (result)
            KWFiles::DeleteFileQuiet(legacyFile());
    }
    return result;
}

TableResult TkavioInbox::ReadIndex(const std::string& path) {
    ktabledb::TableFile db;
    if (TableResult r = db.open(path, ktabledb::OpenMode::Existing); !r)
        return r;
    std::vector<TableRow> rows;
    TableResult result = db.readAll(messagesTable(), rows);
    db.close();
    for (const TableRow& row : rows)
        Messages.AddOrUpdate(fromRow(row));
    return result;
}

bool TkavioInbox::ImportLegacy() {
    std::optional<std::string> text = KWFiles::ReadTextFile(legacyFile());
    if (!text)
        return false;
    for (const std::string& line : splitLines(*text)) {
        size_t bar = line.find('|');
        if (bar == std::string::npos)
            continue;
        std::optional<std::int64_t> state = decimal(line.substr(0, bar));
        std::string id = line.substr(bar + 1);
        if (!state || id.empty())
            continue; // a damaged line costs only itself
        TkavioMessageItem entry;
        entry.ID = id;
        if (*state < INT64_MAX)
            entry.SetReadState(*state + 1);
        entry.Resolved = false;
        Messages.AddOrUpdate(entry);
    }
    return true;
}

TableResult TkavioInbox::Save() {
    std::vector<TableRow> rows;
    rows.reserve(static_cast<size_t>(Messages.Count()));
    for (int i = 0; i < Messages.Count(); ++i)
        rows.push_back(toRow(Messages[i]));
    // The new index is built in a copy of the old file beside it and renamed over it: a crash
    // or a failure at any point leaves the old file whole. The copy keeps whatever else the
    // file holds.
    TableResult result = TableResult::failure("cannot write beside " + InboxFile);
    const bool replaced = AtomicFile::ReplaceWith(InboxFile, [&](int fd, const std::string& path) {
        const std::optional<std::string> old = AtomicFile::ReadAll(InboxFile);
        if ((!old && errno != ENOENT) || (old && !AtomicFile::WriteAll(fd, *old))) {
            result = TableResult::failure("cannot copy " + InboxFile);
            return false;
        }
        result = writeIndex(path, rows);
        return bool(result);
    });
    // Every Save writes the whole index, so a refused one is made good by the next.
    UnsavedFiles::Outcome(replaced, "The message index", InboxFile);
    if (result && !replaced)
        return TableResult::failure("cannot replace " + InboxFile);
    return result;
}

void TkavioInbox::Changed() {
    if (!loading_ && OnChanged)
        OnChanged();
}

int TkavioInbox::Purge() {
    int removed = 0;
    for (int i = Messages.Count() - 1; i >= 0; --i) {
        if (!Messages[i].Current) {
            Messages.Delete(i);
            ++removed;
        }
    }
    purged_ = true;
    return removed;
}
