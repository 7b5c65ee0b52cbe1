#pragma once
// The local index of received quick messages: what the engine does not keep for the client
// (the sender as received, the dates, read state, kind, hidden flag). One instance, owned by
// the connection manager, stored in kavio.tdb in the client's folder.
#include "TableResult.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TkavioInbox;

class TkavioMessageItem {
public:
    TkavioMessageItem();

    // Stores a read state of the known range (1 new, 2 read, 3 replied, 4 forwarded, 5 held on
    // the server); any other value, from a damaged file for one, is ignored.
    void SetReadState(std::int64_t state);

    std::string ID; // the engine's message id, the key of the index
    std::string UserName;
    std::string Location;
    std::string OriginalDate; // the date text as the engine gave it
    std::chrono::system_clock::time_point DateLocal;
    bool Resolved = false;
    bool Hidden = false;
    bool Current = false; // the engine still lists the message; not stored
    std::uint8_t ReadState = 0;
    std::uint8_t Kind = 0;
    bool IsSpecial = false;
    std::uint8_t SpecialKind = 255;
    std::string FurtherText; // filled by the message scan; not stored
};

using TkavioMessageEvent = std::function<void(const TkavioMessageItem&)>;

class TkavioMessageCollection {
public:
    explicit TkavioMessageCollection(TkavioInbox& owner) : owner_(owner) {}
    TkavioMessageCollection(const TkavioMessageCollection&) = delete;
    TkavioMessageCollection& operator=(const TkavioMessageCollection&) = delete;

    int Count() const { return static_cast<int>(items_.size()); }
    // The entry at that position; throws std::out_of_range for a position outside the list.
    TkavioMessageItem& operator[](int index) { return *items_.at(static_cast<size_t>(index)); }
    const TkavioMessageItem& operator[](int index) const { return *items_.at(static_cast<size_t>(index)); }

    // Adds a copy of the entry at the end, or merges it into the first entry with the same
    // ID. The entry may be one of the index's own (an update with itself changes nothing).
    void AddOrUpdate(const TkavioMessageItem& entry);
    // The entry whose ID equals id exactly. An entry's ID is its key: it is not changed once added.
    TkavioMessageItem* FindByID(const std::string& id);
    int IndexOfID(const std::string& id) const;
    bool RemoveByID(const std::string& id);
    // Removes the entry at that position; nothing for a position outside the list.
    void Delete(int index);

private:
    TkavioInbox& owner_;
    // Entries live on the heap so that a found entry stays where it is while others come and go.
    std::vector<std::unique_ptr<TkavioMessageItem>> items_;
    // The entries by ID (IDs are unique here: AddOrUpdate merges), so that loading and looking
    // up row states do not walk the list for every entry.
    std::unordered_map<std::string, TkavioMessageItem*> byId_;
};

class TkavioInbox {
public:
    TkavioInbox();
    // Saves the index unless WriteOnFree was cleared; a failure is lost here, so callers that
    // care save before.
    ~TkavioInbox();
    TkavioInbox(const TkavioInbox&) = delete;
    TkavioInbox& operator=(const TkavioInbox&) = delete;

    // Imports inbox.kav, then merges the records of InboxFile first to last. A missing
    // InboxFile is an empty index. After an import the index is saved, and inbox.kav is
    // deleted only once that save succeeded. On failure the entries read so far stay.
    ktabledb::TableResult Load();
    // Adds the entries of inbox.kav (in the client's folder), skipping lines that do not hold
    // a number, "|" and an id. True when the file was there and could be read. The file itself
    // is left for Load to delete.
    bool ImportLegacy();
    // Rewrites every record of InboxFile in a copy of it that then replaces it: on failure the
    // file keeps what it held before (and a file that did not exist is not left behind).
    ktabledb::TableResult Save();
    // Tells OnChanged that what the file keeps changed (not while loading). Adding, updating and
    // removing entries tell it themselves; whoever sets an entry's fields directly calls this.
    void Changed();
    // Drops every entry that the engine no longer lists; returns how many went.
    int Purge();

    bool Loading() const { return loading_; }
    bool Purged() const { return purged_; }

    TkavioMessageCollection Messages;
    std::string InboxFile;
    bool UseLocalTime = false;
    // Cleared when the file must be left as it is (after an account restore).
    bool WriteOnFree = true;
    // An entry was added or updated (not while loading; special entries only of kinds 0, 4, 5).
    TkavioMessageEvent OnNewMessage;
    // The entries differ from what was last saved, or may: the owner saves soon.
    std::function<void()> OnChanged;

private:
    ktabledb::TableResult ReadIndex(const std::string& path);

    bool loading_ = false;
    bool purged_ = false;
};
