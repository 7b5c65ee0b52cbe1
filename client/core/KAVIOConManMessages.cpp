// Quick messages of the connection manager: the index kept in step with the engine's unsaved
// messages, bodies, playback, storage, compositions, answers and downloads from the server.
#include "KAVIOConMan.h"
#include "KAVIOConManCallbacks.h"
#include "UserId.h"
#include "kavioEngineList.h"
#include "kavioInbox.h"
#include "kavioMessageBody.h"
#include "kavioPalMan.h"
#include "kavioUidMatch.h"
#include "kavioUserMan.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Keeps the Inbox index in step with the engine's unsaved quick messages and wraps the engine's
// message calls. ServiceMessageScan decides when to scan. GetUnreadMessages asks only for messages
// since unsavedMark_, first retries the senders in unnamedSenders_ whose names were unknown, and
// hands the rows to ScanUnsavedRows, which builds entries, fires OnNewQuickMessage and starts
// server fetches. ScanEverything zeroes the mark so the next scan lists every unsaved message
// again; saving, deleting and removing a user rely on it. Bodies are rebuilt from their forwarded
// layers, playback builds zap views, and compositions, sends and pal-authorization answers go to
// the engine with the shared callbacks.
const char* const UnknownName = "<<unknown>>";

std::optional<UserId> uidOf(const std::string& hex) {
    return UserId::fromHex(hex);
}

// The id bytes for a composition's recipient; nothing for "0", empty or no id at all.
std::optional<std::string> recipientBytes(const std::string& hex) {
    if (hex.empty() || hex == "0")
        return std::nullopt;
    const auto id = uidOf(hex);
    return id ? std::optional<std::string>(id->bytes()) : std::nullopt;
}

// Pads only to two characters: "7" becomes "07", an empty text becomes "0", and "123" stays as it
// is.
std::string twoDigits(const std::string& value) {
    return value.size() < 2 ? "0" + value : value;
}

std::string twoDigits(long long value) {
    return twoDigits(std::to_string(value));
}

// "yyyy/mm/dd hh:nn:ss" from a year and a day of the year; empty when those are no date.
std::string dateText(long long year, long long dayOfYear, const std::string& hour, const std::string& minute,
                     const std::string& second) {
    static const int monthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The engine's own rule: every year whose last two digits are a multiple of 4.
    const bool leap = (year % 100) % 4 == 0;
    if (dayOfYear < 1)
        return {};
    // Takes each month's length off the day until the day fits. E.g. year 2024, day 60: a leap
    // year, 60 minus January's 31 leaves 29, which fits February's 29, so "2024/02/29". Day 366 of
    // a non-leap year runs past December and gives an empty text.
    long long day = dayOfYear;
    int month = 0;
    for (; month < 12; ++month) {
        const int length = monthDays[month] + (month == 1 && leap ? 1 : 0);
        if (day <= length)
            break;
        day -= length;
    }
    if (month == 12)
        return {}; // beyond the year's last day
    // Hour, minute and second are only padded, never checked as numbers.
    return std::to_string(year) + "/" + twoDigits(month + 1) + "/" + twoDigits(day) + " " + twoDigits(hour) +
           ":" + twoDigits(minute) + ":" + twoDigits(second);
}

// The date of a row from five columns: prefix + "000" year, "001" day of the year, "002" hour,
// "003" minute, "004" second. Nothing when a column is missing; an empty text when the year or
// the day is no number.
std::optional<std::string> rowDate(const TkavioEngineList& list, int row, const std::string& prefix) {
    const auto year = list.Text(row, (prefix + "000").c_str());
    const auto day = list.Text(row, (prefix + "001").c_str());
    const auto hour = list.Text(row, (prefix + "002").c_str());
    const auto minute = list.Text(row, (prefix + "003").c_str());
    const auto second = list.Text(row, (prefix + "004").c_str());
    if (!year || !day || !hour || !minute || !second)
        return std::nullopt;
    // Only the year and the day must parse as numbers; the time columns stay as text.
    const auto y = list.Number(row, (prefix + "000").c_str());
    const auto d = list.Number(row, (prefix + "001").c_str());
    if (!y || !d)
        return std::string();
    return dateText(*y, *d, *hour, *minute, *second);
}

// The name of a user id as the engine knows it; fallback when it cannot tell.
std::string engineName(const UserId& uid, const std::string& fallback) {
    int error = 0;
    const TkavioEngineList info = TkavioEngineList::UserInfo(uid, &error);
    // Any error gives the fallback; no error but no name column gives an empty name.
    if (error != 0)
        return fallback;
    return info.Text(0, "000").value_or("");
}

// The text of a message body with every forwarded layer added after the outermost one.
std::string assembleBody(DWYCO_LIST body) {
    // Row 0's text starts the result, and each later row with text is appended as a forwarded
    // layer. Rows without text are skipped, so when row 0 has none, the later layers are appended
    // to an empty text.
    const TkavioEngineList layers(dwyco_get_body_array(body));
    std::string result;
    for (int row = 0; row < layers.Rows(); ++row) {
        const auto layerText = layers.Text(row, "009");
        if (!layerText)
            continue;
        if (row == 0) {
            result = *layerText;
            continue;
        }
        // A layer with no creator id is appended with an empty id and the name "Unknown".
        const auto creator = layers.Uid(row, "001");
        const std::string creatorHex = creator ? creator->hex() : std::string();
        const std::string name = creator ? engineName(*creator, "Unknown") : std::string("Unknown");
        TkavioMessageBody::AppendForwardedLayer(result, *layerText, creatorHex, name);
    }
    return result;
}

// Codes not listed here, such as 2, log an empty status.
const char* serverStatusText(int status) {
    switch (status) {
    case 0:
        return "DOWNLOAD_FAILED";
    case 1:
        return "SAVE_FAILED";
    case 3:
        return "FETCHING_ATTACHMENT";
    case 4:
        return "ATTACHMENT_FETCH_FAILED";
    case 5:
        return "OK";
    case 6:
        return "RATHOLED";
    default:
        return "";
    }
}

// -1, which leaves IsSpecial false, any other negative value, and kinds 0, 4 and 5 are announced
// as quick messages; ListUnreadMessages applies the same rule to the stored kinds.
bool listedLikeQuickMessage(int specialKind) {
    return specialKind < 0 || specialKind == 0 || specialKind == 4 || specialKind == 5;
}

// Negative kinds and kinds of 255 or more are stored as 255, e.g. -1 becomes 255, so a stored 255
// stands for any of them.
std::uint8_t storedKind(int specialKind) {
    return specialKind >= 0 && specialKind < 255 ? static_cast<std::uint8_t>(specialKind) : 255;
}

} // namespace

// ---- The index -------------------------------------------------------------------------------

void TKAV2ConMan::ServiceMessageScan(bool UsersRefreshed) {
    const bool engineAsks = dwyco_get_rescan_messages() != 0;
    // A sender whose name the engine did not have at the last scan is looked up again once the
    // engine has news of users, even when it does not ask for a rescan itself; not at every
    // step, which would rescan at frame rate while a sender stays unknown.
    if (!engineAsks && !(RescanPending && UsersRefreshed))
        return;
    const int unsaved = GetUnsavedCount();
    // A scan runs when the engine holds more unsaved messages than the index, while the message
    // center is shown, while a sender waits for a name, or until the index has been purged once.
    if (unsaved > Inbox->Messages.Count() || MessageCenterShown || RescanPending || !Inbox->Purged()) {
        UserMan->Refresh();
        GetUnreadMessages();
        // The first purge follows a scan that listed everything, because the mark stays 0 until
        // then.
        if (!Inbox->Purged())
            DebugLog("Inbox, Items Purged: " + std::to_string(Inbox->Purge()));
    }
    // The engine's flag is cleared only when it was set, even if no scan ran.
    if (engineAsks)
        dwyco_set_rescan_messages(0);
}

int TKAV2ConMan::GetUnsavedCount() {
    // The count alone: a list of every message would cost what waits.
    return dwyco_get_unsaved_messages_since(nullptr, nullptr);
}

void TKAV2ConMan::GetUnreadMessages() {
    DebugLog("");
    DebugLog("Getting Unread Messages...");
    // Only what came since the last scan: what came before is in the index, or waits for its
    // sender's name. Until the index is purged every message is listed, so that the purge keeps
    // every one the engine has.
    long long mark = Inbox->Purged() ? unsavedMark_ : 0;
    DWYCO_LIST raw = nullptr;
    // The engine reads the mark and writes the new one back through the pointer; it is stored only
    // after every row has been scanned.
    const int unsaved = dwyco_get_unsaved_messages_since(&raw, &mark);
    const TkavioEngineList came(raw);
    DebugLog("  Unread Messages Count = " + std::to_string(unsaved));
    // Cleared before the scan; ScanUnsavedRows sets it again for any sender that is still unknown.
    RescanPending = false;

    // The messages of senders the engine could not name at the last scan came first, so they go
    // first; those of them among the new ones wait for their turn there.
    std::vector<UserId> unnamed;
    // Swapped out, so the scan below can refill unnamedSenders_ with just the senders that are
    // still unnamed.
    unnamed.swap(unnamedSenders_);
    // Ids in the new list are skipped in the per-sender passes and handled once, in the final
    // pass, in the order they came.
    std::unordered_set<std::string> comeLater;
    if (!unnamed.empty())
        for (int row = 0; row < came.Rows(); ++row)
            if (const auto id = came.Text(row, "002"))
                comeLater.insert(*id);
    for (const UserId& sender : unnamed) {
        DWYCO_LIST rawSender = nullptr;
        const std::string bytes = sender.bytes();
        dwyco_get_unsaved_messages(&rawSender, bytes.data(), static_cast<int>(UserId::Size));
        ScanUnsavedRows(TkavioEngineList(rawSender), comeLater);
    }
    ScanUnsavedRows(came, {});

    unsavedMark_ = mark;
    FirstMessageScan = false;
    DebugLog("Getting Unread Messages Finished.");
}

void TKAV2ConMan::ScanUnsavedRows(const TkavioEngineList& list, const std::unordered_set<std::string>& skip) {
    const int rows = list.Rows();
    for (int row = 0; row < rows; ++row) {
        const auto id = list.Text(row, "002");
        if (!id || skip.count(*id))
            continue;
        // An id that is already indexed is marked Current; only an unresolved one is built again.
        if (TkavioMessageItem* known = Inbox->Messages.FindByID(*id)) {
            known->Current = true;
            if (known->Resolved)
                continue;
        }
        const auto onServer = list.Type(row, "005");
        const auto sender = list.Uid(row, "000");
        if (!onServer || !sender)
            continue;

        std::string name;
        std::string location;
        {
            int error = 0;
            const TkavioEngineList info = TkavioEngineList::UserInfo(*sender, &error);
            // Only error 1 defers the row: the sender is remembered once and the row is skipped.
            // For other errors the name and location are read from whatever the lookup returned.
            if (error == 1) {
                name = location = UnknownName;
                RescanPending = true;
                if (std::find(unnamedSenders_.begin(), unnamedSenders_.end(), *sender) ==
                    unnamedSenders_.end())
                    unnamedSenders_.push_back(*sender);
            } else {
                name = info.Text(0, "000").value_or("");
                location = info.Text(0, "001").value_or("");
            }
        }
        if (name == UnknownName)
            continue; // a later scan picks it up

        const int specialKind = dwyco_is_special_message(id->c_str());
        const auto further = list.Text(row, "001");
        const auto date = rowDate(list, row, "003");
        // A row without the further-text column or any date column is skipped; a year or day that
        // is not a number gives an empty date but keeps the row.
        if (!further || !date)
            continue;

        TkavioMessageItem entry;
        entry.ID = *id;
        entry.OriginalDate = *date;
        entry.FurtherText = *further;
        entry.IsSpecial = specialKind != -1;
        // Kind and ReadState depend only on whether column "005" is nil;
        // ServerMessageStatusCallback sets them to 0 and 1 after a successful download.
        if (*onServer == DWYCO_TYPE_NIL) {
            entry.Kind = 1;
            entry.ReadState = 5; // held on the server
        } else {
            entry.Kind = 0;
            entry.ReadState = 1;
        }
        entry.Location = location;
        entry.UserName = name;
        entry.Resolved = true;
        entry.SpecialKind = storedKind(specialKind);
        entry.Current = true;

        // The hook fires before the entry is stored, so the handler does not yet find the new
        // message in the index.
        if (listedLikeQuickMessage(specialKind) && OnNewQuickMessage)
            OnNewQuickMessage(this);
        Inbox->Messages.AddOrUpdate(entry);
        // Special kinds 1 to 3 are fetched at once, with the status reported through the
        // registered callbacks.
        if (specialKind >= 1 && specialKind <= 3)
            FetchServerMessage(*id);
    }
}

// Only resolved entries are listed; non-special entries pass through the IsSpecial test, since
// their stored kind is 255.
void TKAV2ConMan::ListUnreadMessages() {
    for (int i = 0; i < Inbox->Messages.Count(); ++i) {
        const TkavioMessageItem& item = Inbox->Messages[i];
        const bool listed =
            !item.IsSpecial || item.SpecialKind == 0 || item.SpecialKind == 4 || item.SpecialKind == 5;
        if (item.Resolved && listed && OnUnreadMessage)
            OnUnreadMessage(item);
    }
    if (OnMessageListDone)
        OnMessageListDone(this);
}

// A user id that is not valid hex lists nothing but still fires OnMessageListDone.
void TKAV2ConMan::GetMessagesForUser(const std::string& UserID) {
    DebugLog("Loading Messages for UID: " + UserID);
    if (const auto uid = uidOf(UserID)) {
        DWYCO_LIST raw = nullptr;
        dwyco_get_message_bodies(&raw, uid->bytes().data(), static_cast<int>(UserId::Size), 1);
        const TkavioEngineList list(raw);
        for (int row = 0; row < list.Rows(); ++row) {
            const auto id = list.Text(row, "000");
            const auto body = list.Text(row, "009");
            const auto sent = list.Type(row, "005");
            const auto date = rowDate(list, row, "004");
            // Column "003" must be present although it is not passed on; the last hook argument is
            // true when column "005" is not nil.
            if (!id || !body || !list.Text(row, "003") || !sent || !date)
                continue;
            if (OnMessageRow)
                OnMessageRow(*body, *date, *id, *sent != DWYCO_TYPE_NIL);
        }
    }
    if (OnMessageListDone)
        OnMessageListDone(this);
}

int TKAV2ConMan::GetSpecialMessageKind(const std::string& MessageID) {
    return dwyco_is_special_message(MessageID.c_str());
}

// Loads the users first, then uses only the first row whose id matches. Each field found is
// written even when the result is false, which happens unless location, description and name are
// all present; with no match nothing is written.
bool TKAV2ConMan::GetUserInfo(const std::string& UserID, std::string& Location, std::string& Description,
                              std::string& Name) {
    dwyco_load_users();
    DWYCO_LIST raw = nullptr;
    int count = 0;
    dwyco_get_user_list(&raw, &count);
    const TkavioEngineList list(raw);
    for (int row = 0; row < list.Rows(); ++row) {
        const auto uid = list.Uid(row, "001000");
        if (!list.Text(row, "000") || !uid || !SameUidText(uid->hex(), UserID))
            continue;
        const auto location = list.Text(row, "001007");
        const auto description = list.Text(row, "001006");
        const auto name = list.Text(row, "001001");
        if (location)
            Location = *location;
        if (description)
            Description = *description;
        if (name)
            Name = *name;
        return location && description && name;
    }
    return false;
}

std::string TKAV2ConMan::GetMessageSenderUid(const std::string& MessageID) {
    DWYCO_LIST raw = nullptr;
    // Any result other than 1, or a body without a creator id, gives an empty text.
    const int found = dwyco_unsaved_message_to_body(&raw, MessageID.c_str());
    const TkavioEngineList body(raw);
    if (found != 1)
        return {};
    const auto sender = body.Uid(0, "001");
    return sender ? sender->hex() : std::string();
}

void TKAV2ConMan::DeleteUser(const std::string& UserID) {
    bool dropped = false;
    // Walks backwards, so deleting entry i does not shift the entries still to be checked; each
    // check asks the engine for that message's body.
    for (int i = Inbox->Messages.Count() - 1; i >= 0; --i) {
        const std::string sender = GetMessageSenderUid(Inbox->Messages[i].ID);
        // A message without a known sender belongs to nobody, not to every empty id.
        if (!sender.empty() && SameUidText(sender, UserID)) {
            Inbox->Messages.Delete(i);
            dropped = true;
        }
    }
    // What the engine still keeps of the user comes back at the next scan.
    if (dropped)
        ScanEverything();
    // The user manager drops the user whether or not any message was removed.
    UserMan->DeleteUser(UserID);
}

// ---- Bodies ----------------------------------------------------------------------------------

void TKAV2ConMan::MessageBodyGetUnread(const std::string& MessageID, std::string& Attachment,
                                       std::string& Body) {
    DebugLog("MessageBodyGetUnread");
    DWYCO_LIST raw = nullptr;
    const int found = dwyco_unsaved_message_to_body(&raw, MessageID.c_str());
    const TkavioEngineList body(raw);
    // Attachment is left as it was on failure, and also on success when the body has no attachment
    // column.
    if (found == 1 && raw) {
        Body = assembleBody(raw);
        if (const auto attachment = body.Text(0, "003")) {
            Attachment = *attachment;
            DebugLog("  File Attachment: " + Attachment);
        }
    } else {
        Body = "Unable to get body text, Invalid Message ID: " + UidToHex(MessageID);
    }
    DebugLog("MessageBodyGetUnread Finished.");
}

void TKAV2ConMan::MessageBodyGetSaved(const std::string& MessageID, const std::string& UserID,
                                      std::string& Attachment, std::string& Sender, std::string& Body) {
    DebugLog("Getting Saved Message Body...");
    DWYCO_LIST raw = nullptr;
    int found = 0;
    // A user id that is not valid hex leaves found at 0 and takes the error path: empty body,
    // Attachment "nil", Sender unchanged.
    if (const auto uid = uidOf(UserID))
        found = dwyco_get_saved_message(&raw, uid->bytes().data(), static_cast<int>(UserId::Size),
                                        MessageID.c_str());
    const TkavioEngineList list(raw);
    if (found == 0 || !raw) {
        DebugLog("  Error no such Message Body");
        Body.clear();
        Attachment = "nil";
        return;
    }
    Body = assembleBody(raw);
    // Sender is set only when both the creator id and its name are found.
    if (const auto creator = list.Uid(0, "001")) {
        const TkavioEngineList info = TkavioEngineList::UserInfo(*creator);
        if (const auto name = info.Text(0, "000"))
            Sender = *name;
    }
    if (const auto attachment = list.Text(0, "003"))
        Attachment = *attachment;
}

// ---- Playback --------------------------------------------------------------------------------

bool TKAV2ConMan::PlayPreview(int CompId, int& UIId) {
    // UIId is written only when the engine starts the preview.
    int ui = -1;
    if (dwyco_zap_play_preview(CompId, KAVIOConManCallbacks::ViewStopped, nullptr, &ui) == 0)
        return false;
    UIId = ui;
    return true;
}

bool TKAV2ConMan::PlaySavedMessage(const std::string& MessageID, const std::string& UserID, int& UIId,
                                   int& ViewId, bool Preview) {
    DebugLog("Playing Saved message... ");
    const auto uid = uidOf(UserID);
    DWYCO_LIST raw = nullptr;
    int found = 0;
    // found is nonzero only when uid parsed, so uid holds a value wherever it is used below.
    if (uid)
        found = dwyco_get_saved_message(&raw, uid->bytes().data(), static_cast<int>(UserId::Size),
                                        MessageID.c_str());
    const TkavioEngineList list(raw);
    if (found == 0 || !raw) {
        DebugLog("  Message NOT Found!");
        return false;
    }
    const auto attachment = list.Type(0, "003");
    if (!attachment || *attachment == DWYCO_TYPE_NIL) {
        DebugLog(" Message has no attachment");
        return false;
    }
    // ViewId is set before playing, so the caller has it even when the play call fails.
    ViewId = dwyco_make_zap_view(raw, uid->bytes().data(), static_cast<int>(UserId::Size), 0);
    if (Preview) {
        DebugLog(" Previewing Read Message");
        return dwyco_zap_play_preview(ViewId, KAVIOConManCallbacks::ViewStopped, nullptr, &UIId) != 0;
    }
    DebugLog(" Playing Read message");
    return dwyco_zap_play_view(ViewId, KAVIOConManCallbacks::ViewStopped, nullptr, &UIId) != 0;
}

bool TKAV2ConMan::PlayUnreadMessage(const std::string& MessageID, int& UIId, int& ViewId, bool Preview) {
    DebugLog("Playing Unread message... ");
    bool played = false;
    DWYCO_LIST raw = nullptr;
    const int found = dwyco_unsaved_message_to_body(&raw, MessageID.c_str());
    {
        const TkavioEngineList body(raw);
        // For a message that is not found, false is returned and ViewId and UIId are left
        // unchanged.
        if (found == 1 && raw) {
            ViewId = dwyco_make_zap_view(raw, nullptr, 0, 1);
            if (Preview) {
                DebugLog(" Previewing Message");
                played =
                    dwyco_zap_play_preview(ViewId, KAVIOConManCallbacks::ViewStopped, nullptr, &UIId) != 0;
            } else {
                DebugLog(" Playing message");
                played = dwyco_zap_play_view(ViewId, KAVIOConManCallbacks::ViewStopped, nullptr, &UIId) != 0;
            }
        }
    }
    DebugLog("Playing Unread message Finished.");
    return played;
}

int TKAV2ConMan::StopView(int ViewId) {
    DebugLog("Calling dwyco_zap_stop_view.");
    return dwyco_zap_stop_view(ViewId);
}

void TKAV2ConMan::DeleteZapView(int ViewId) {
    DebugLog("Calling dwyco_delete_zap_view: ID: " + std::to_string(ViewId));
    dwyco_delete_zap_view(ViewId);
}

// ---- Storage ---------------------------------------------------------------------------------

int TKAV2ConMan::SaveMessage(const std::string& MessageID) {
    // The entry leaves the index whatever the engine returned; on 0 the next scan lists every
    // unsaved message, so one the engine still holds is indexed again.
    const int result = dwyco_save_message(MessageID.c_str());
    Inbox->Messages.RemoveByID(MessageID);
    if (result == 0)
        ScanEverything();
    return result;
}

void TKAV2ConMan::DeleteUnsavedMessage(const std::string& MessageID) {
    DebugLog("Calling dwyco_delete_unsaved_message");
    // Same rule as SaveMessage, except that the rescan is requested before the entry is removed.
    if (dwyco_delete_unsaved_message(MessageID.c_str()) == 0)
        ScanEverything();
    Inbox->Messages.RemoveByID(MessageID);
}

// Starts no scan by itself: the next GetUnreadMessages after the index is purged starts from 0 and
// lists everything.
void TKAV2ConMan::ScanEverything() {
    unsavedMark_ = 0;
}

void TKAV2ConMan::DeleteSavedMessage(const std::string& UserID, const std::string& MessageID) {
    // A user id that is not valid hex deletes nothing.
    if (const auto uid = uidOf(UserID))
        dwyco_delete_saved_message(uid->bytes().data(), static_cast<int>(UserId::Size), MessageID.c_str());
}

int TKAV2ConMan::EmptyTrash() {
    return dwyco_empty_trash();
}

int TKAV2ConMan::FetchServerMessage(const std::string& MessageID) {
    DebugLog("dwyco_fetch_server_message: " + MessageID);
    return dwyco_fetch_server_message(MessageID.c_str(), KAVIOConManCallbacks::ServerMessageStatus,
                                      KAVIOConManCallbacks::ServerMessageProgress, nullptr);
}

void TKAV2ConMan::ServerMessageStatusCallback(int Id, int Status, const std::string& MessageID) {
    // Status 5 is the one logged as OK. The indexed entry takes the message's new special kind and
    // gets Kind 0 and ReadState 1, as locally scanned messages do.
    if (Status == 5) {
        const int kind = dwyco_is_special_message(MessageID.c_str());
        if (TkavioMessageItem* entry = Inbox->Messages.FindByID(MessageID)) {
            entry->SpecialKind = storedKind(kind);
            entry->Kind = 0;
            entry->ReadState = 1;
            if (kind == 1 && OnNewQuickMessage)
                OnNewQuickMessage(this);
            // Looked up again: the handler may have changed the index.
            if (TkavioMessageItem* again = Inbox->Messages.FindByID(MessageID))
                Inbox->Messages.AddOrUpdate(*again);
        }
        // Kind 5 is answered with 1 and kind 6 with 0. Kind 6 also removes the sender as a pal
        // when the sender is known, and deletes the message from the engine and the index.
        if (kind == 5) {
            dwyco_handle_pal_auth(MessageID.c_str(), 1);
        } else if (kind == 6) {
            dwyco_handle_pal_auth(MessageID.c_str(), 0);
            const std::string sender = GetMessageSenderUid(MessageID);
            if (!sender.empty())
                PalMan->DeletePal(sender);
            DeleteUnsavedMessage(MessageID);
        }
    }
    // Every status, successful or not, is logged and passed to the hook after the work above.
    DebugLog("Message_Download, ID: " + std::to_string(Id) + " MsgID: \"" + MessageID + "\" " +
             serverStatusText(Status));
    if (OnServerMessageStatus)
        OnServerMessageStatus(Id, Status, MessageID);
}

// ---- Compositions ----------------------------------------------------------------------------

int TKAV2ConMan::NewComposition(int SpecialType, const std::string& UserID, const std::string& Text) {
    DebugLog("");
    DebugLog("Calling dwyco_make_zap_composition");
    int compId = -1;
    // -1 makes a plain composition; any other type makes a special one, with no recipient for "0",
    // empty or invalid ids and no text when Text is empty.
    if (SpecialType == -1) {
        compId = dwyco_make_zap_composition(0);
    } else {
        const auto uid = recipientBytes(UserID);
        compId = dwyco_make_special_zap_composition(SpecialType, uid ? uid->data() : nullptr,
                                                    Text.empty() ? nullptr : Text.c_str(),
                                                    uid ? static_cast<int>(uid->size()) : 0);
    }
    DebugLog("  dwyco_make_zap_composition CompID: " + std::to_string(compId));
    return compId;
}

int TKAV2ConMan::NewForwardComposition(const std::string& UserID, const std::string& MessageID) {
    // The recipient is null, with length 0, when the id is "0", empty or not valid hex.
    const auto uid = recipientBytes(UserID);
    return dwyco_make_forward_zap_composition(uid ? uid->data() : nullptr,
                                              uid ? static_cast<int>(uid->size()) : 0, MessageID.c_str(), 1);
}

// True only when the engine returns exactly 1.
bool TKAV2ConMan::DeleteComposition(int CompId) {
    DebugLog("Calling dwyco_delete_zap_composition " + std::to_string(CompId));
    return dwyco_delete_zap_composition(CompId) == 1;
}

// Same rule: only a result of 1 counts as success.
bool TKAV2ConMan::Flim(int CompId) {
    return dwyco_flim(CompId) == 1;
}

bool TKAV2ConMan::PlayComposition(int CompId, int& UIId) {
    DebugLog("Calling dwyco_zap_play, CompId: " + std::to_string(CompId));
    return dwyco_zap_play(CompId, KAVIOConManCallbacks::ZapStopped, nullptr, &UIId) != 0;
}

void TKAV2ConMan::StopComposition(int CompId) {
    DebugLog("Calling dwyco_zap_stop, CompId: " + std::to_string(CompId));
    dwyco_zap_stop(CompId);
}

int TKAV2ConMan::RecordComposition(int CompId, bool Video, bool Audio, bool Picture, int FrameLimit,
                                   int& UIId) {
    DebugLog("Calling dwyco_zap_record, CompId: " + std::to_string(CompId));
    return dwyco_zap_record(CompId, Video ? 1 : 0, Audio ? 1 : 0, Picture ? 1 : 0, FrameLimit,
                            KAVIOConManCallbacks::ZapStopped, nullptr, &UIId);
}

bool TKAV2ConMan::SendComposition(int CompId, const std::string& RecipientUid, const std::string& Body,
                                  bool NoForward) {
    DebugLog("Calling dwyco_zap_send, CompId: " + std::to_string(CompId) +
             " UserID: " + UidToHex(RecipientUid));
    // RecipientUid holds the raw id bytes, not hex; one of the wrong length returns false without
    // calling the engine.
    const auto recipient = UserId::fromBytes(RecipientUid);
    if (!recipient)
        return false;
    const std::string bytes = recipient->bytes();
    const char* recipients[1] = {bytes.data()};
    return dwyco_zap_send2(CompId, recipients, 1, Body.c_str(), NoForward ? 1 : 0,
                           KAVIOConManCallbacks::MessageSendStatus, nullptr,
                           KAVIOConManCallbacks::MessageSendDetail, nullptr) != 0;
}

bool TKAV2ConMan::CancelSend(int CompId) {
    DebugLog("dwyco_zap_send_cancel CompID: " + std::to_string(CompId));
    return dwyco_zap_send_cancel(CompId) != 0;
}

// ---- Answers ---------------------------------------------------------------------------------

void TKAV2ConMan::AnswerZap(int OfferId, int Answer) {
    // Answers 0 and 1 accept and answers 2 and 3 reject, passing 0 or 1 as the engine's flag; any
    // other answer does nothing.
    switch (Answer) {
    case 0:
        dwyco_zap_accept(OfferId, 0);
        break;
    case 1:
        dwyco_zap_accept(OfferId, 1);
        break;
    case 2:
        dwyco_zap_reject(OfferId, 0);
        break;
    case 3:
        dwyco_zap_reject(OfferId, 1);
        break;
    default:
        break;
    }
}

bool TKAV2ConMan::AnswerPalAuthorization(const std::string& MessageID, const std::string& UserID, int Kind) {
    // The pending message is answered only with a message id and only for kind 3 (with 1) or kind
    // 2 (with 0); the special composition of Kind is then sent whenever UserID is valid hex.
    if (!MessageID.empty()) {
        if (Kind == 3)
            dwyco_handle_pal_auth(MessageID.c_str(), 1);
        else if (Kind == 2)
            dwyco_handle_pal_auth(MessageID.c_str(), 0);
    }
    const auto uid = uidOf(UserID);
    // An invalid id returns false after the pending message has already been answered.
    if (!uid)
        return false;
    const int compId = dwyco_make_special_zap_composition(Kind, nullptr, nullptr, 0);
    const std::string bytes = uid->bytes();
    const char* recipients[1] = {bytes.data()};
    return dwyco_zap_send(compId, recipients, 1, "", KAVIOConManCallbacks::MessageSendStatus, nullptr,
                          KAVIOConManCallbacks::MessageSendDetail, nullptr) != 0;
}
