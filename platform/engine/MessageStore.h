#pragma once
// The account's quick messages. Received messages not yet saved are "<id>.urd" files in the
// client folder; saved ones live in the folder "<peer uid in hex>.usr", "<id>.bod" when
// received and "<id>.snt" when sent; an attachment lies beside its message under its own base
// name. Deleted messages move to the folder "trash" until the trash is emptied. Messages the
// server still holds are kept in memory only. Every change is written at once; a message whose
// file cannot be written is kept in memory and written later (AccountWrites), never dropped, and
// a move or removal the folder refuses waits there the same way.
#include "AccountFolder.h"
#include "AccountWrites.h"
#include "NumberedMap.h"
#include "dwyco_script.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kavio::engine {

// A message that was forwarded inside another: who made it and its body.
struct MessageLayer {
    std::string creator;
    std::string text;
};

struct StoredMessage {
    std::string id;
    std::string peer;    // the other user: sender of a received message, recipient of a sent one
    std::string creator; // who made it
    std::string text;
    std::string attachment;      // base name, empty for none
    std::string attachmentBytes; // only while the message is on its way in
    std::time_t date = 0;
    bool sent = false;
    bool onServer = false;
    bool noForward = false;
    int special = -1;
    std::vector<MessageLayer> forwarded; // outermost first
};

class MessageStore {
public:
    void open(const std::filesystem::path& folder, AccountWrites& writes);
    void close();

    // A fresh message id (hexadecimal digits).
    static std::string newId();
    // Ids name files: only letters and digits are taken.
    static bool validId(const std::string& id);

    // Received and not saved (held on the server or local).
    bool addUnsaved(StoredMessage m);
    // A saved message (a sent copy, or a message to oneself).
    bool addSaved(StoredMessage m);

    const StoredMessage* unsaved(const std::string& id) const;
    const StoredMessage* saved(const std::string& peer, const std::string& id) const;
    // Any message by id, saved or not.
    const StoredMessage* find(const std::string& id) const;

    // The server's copy becomes a local unsaved message.
    bool download(const std::string& id);
    bool save(const std::string& id);
    bool deleteUnsaved(const std::string& id);
    bool deleteSaved(const std::string& peer, const std::string& id);
    bool emptyTrash();

    // Oldest first (messages of the same second by id); from: one sender's only.
    dwyco_script::Rows unsavedRows(const std::optional<std::string>& from) const;
    // The rows of the unsaved messages that came (received, or read when the store opened)
    // after mark, in the same order; mark then becomes the mark of now. Mark 0 lists them all.
    dwyco_script::Rows unsavedRowsSince(std::uint64_t& mark) const;
    size_t unsavedCount() const { return unsaved_.size(); }
    dwyco_script::Rows bodyRows(const std::string& peer, bool withSent) const;
    static dwyco_script::Row bodyRow(const StoredMessage& m);
    static dwyco_script::Rows layerRows(const StoredMessage& m);
    // Where a message's attachment lies; empty when it has none.
    std::filesystem::path attachmentPath(const StoredMessage& m, bool isSaved) const;

private:
    std::filesystem::path userFolder(const std::string& peer) const;
    std::filesystem::path fileOf(const StoredMessage& m, bool isSaved) const;
    // True when the message (and its attachment) is on disk now; else it is kept to be written.
    bool write(const StoredMessage& m, bool isSaved, const std::string& what);
    // Drops what is kept to be written of a message that goes.
    void forget(const StoredMessage& m, bool isSaved);
    // Moves the file to the trash, or keeps the move to make later.
    void toTrash(const std::filesystem::path& file);
    void loadFile(const std::filesystem::path& file, bool isSaved);

    std::filesystem::path folder_;
    AccountWrites* writes_ = nullptr;
    // Numbered as they come, so that a listing of what came after a mark walks only that.
    NumberedMap<std::string, StoredMessage> unsaved_;
    std::map<std::string, std::map<std::string, StoredMessage>> saved_; // peer -> id -> message
};

} // namespace kavio::engine
