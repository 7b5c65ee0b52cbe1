// Changes to the server-stored contact list (one at a time, the rest queued), the visibility list
// adds and the authorization request and answer. Every request is built in a buffer sized for it.
#include "AIMWriter.h"
#include "ContactMap.h"
#include "EventSink.h"
#include "FrameCursor.h"
#include "ItemIdDraw.h"

#include <string>
#include <vector>

namespace {

constexpr uint16_t kFamilyList = 0x13;
constexpr uint16_t kListAdd = 0x08;
constexpr uint16_t kListUpdate = 0x09;
constexpr uint16_t kListDelete = 0x0A;
constexpr uint16_t kEditStart = 0x11;
constexpr uint16_t kEditEnd = 0x12;
constexpr uint16_t kAuthorizationRequest = 0x18;
constexpr uint16_t kAuthorizationReply = 0x1A;

constexpr uint32_t kAddRequestId = 0x00000008;
constexpr uint32_t kRemoveRequestId = 0x0002000A;
constexpr uint32_t kRenameRequestId = 0x00020009;
constexpr uint32_t kGroupUpdateRequestId = 0x00030009;
constexpr uint32_t kMasterUpdateRequestId = 0x00050009;

constexpr uint16_t kFamilyPrivacy = 0x09;
constexpr uint16_t kVisibleListAdd = 0x05;
constexpr uint16_t kInvisibleListAdd = 0x07;
constexpr uint32_t kPrivacyListRequestId = 5;

constexpr uint16_t kItemBuddy = 0;
constexpr uint16_t kItemGroup = 1;
constexpr uint16_t kTlvNick = 0x0131;
constexpr uint16_t kTlvAwaitingAuthorization = 0x0066;
constexpr uint16_t kTlvMembers = 0x00C8;
constexpr int kTlvHeader = 4;

// The counted name of the list items.
constexpr int kItemFixed = 2 + 2 + 2 + 2 + 2;
constexpr char kAddMeReason[] = "Please, add me.";
// 15, the text without its closing NUL.
constexpr int kAddMeReasonLength = sizeof kAddMeReason - 1;

TDes8 textOf(const std::string& text) {
    return TDes8(text, static_cast<int>(text.size()));
}

// A TLV block of TLVs with the given types and values, in that order.
TDes8 tlvBlock(const std::vector<std::pair<uint16_t, TDes8>>& tlvs) {
    // The total is counted first so the block buffer is exactly its size. For example, a nick
    // "Bob" and an empty TLV take 7 + 4 = 11 bytes.
    int length = 0;
    for (const auto& [type, value] : tlvs) {
        length += kTlvHeader + value.Length();
    }
    TDes8 block = sizedBuffer(length);
    CFrameCursor out(block, 0);
    for (const auto& [type, value] : tlvs) {
        out.tlv(type, value);
    }
    return block;
}

// The ids as a TLV value of 16-bit numbers.
TDes8 idList(const std::vector<uint16_t>& ids) {
    // Two big-endian bytes per id. An empty list gives an empty value.
    TDes8 value = sizedBuffer(2 * static_cast<int>(ids.size()));
    CFrameCursor out(value, 0);
    for (uint16_t id : ids) {
        out.u16(id);
    }
    return value;
}

const CContactMap& noContacts() {
    static const CContactMap empty;
    return empty;
}

} // namespace

// message_ is shared, so it is cleared first to keep fields of an earlier event out of this one.
void CAIMWriter::raiseFailure(TrelinkEvent eventType) {
    message_.Clear();
    message_.setNetworkId(settings_.getNetworkId());
    message_.setEventType(eventType);
    manager_.meEventReceived(message_);
}

// ---- the queue ----

void CAIMWriter::requestOperation(uint32_t operation, const CContactElement& contact) {
    // Checking the queue as well as the pending change keeps the order: a new request never
    // overtakes requests already queued.
    if (pendingOperation || !queue_.empty()) {
        // A change started now would take the acknowledgements of the pending one as its own.
        queue_.emplace_back(contact, operation, 1);
        log("CAIMWriter::requestOperation(): queued behind the pending change ");
        return;
    }
    beginOperation(operation, contact);
    // If beginOperation left nothing pending (refused, or an unknown operation), nothing will be
    // acknowledged. endOperation then drains the queue at once.
    if (!pendingOperation) {
        endOperation();
    }
}

// Starts queued changes in order until one stays pending. Changes refused at once, and unknown
// kinds, are passed over, so they never stall the queue.
void CAIMWriter::endOperation() {
    pendingOperation.reset();
    while (!pendingOperation && !queue_.empty()) {
        // Copied before pop_front, since a reference to the front would dangle after the pop.
        const CAIMRosterOperation next = queue_.front();
        queue_.pop_front();
        beginOperation(next.getOperation(), next.getContact());
    }
}

void CAIMWriter::beginOperation(uint32_t operation, const CContactElement& contact) {
    // An operation code not listed here begins nothing and leaves nothing pending.
    switch (operation) {
    case CAIMRosterOperation::kAddUser:
        addUser(contact);
        break;
    case CAIMRosterOperation::kRemoveUser:
        sendRemoveBuddy(contact);
        break;
    case CAIMRosterOperation::kChangeNick:
        sendRenameBuddy(contact);
        break;
    case CAIMRosterOperation::kAddGroup:
        sendAddGroup(contact);
        break;
    default:
        break;
    }
}

// ---- list requests ----

void CAIMWriter::sendEditStart() {
    // The edit start and end use their subtype as the request id too.
    sendEmptySnac(kFamilyList, kEditStart, kEditStart);
}

void CAIMWriter::sendEditEnd() {
    sendEmptySnac(kFamilyList, kEditEnd, kEditEnd);
}

bool CAIMWriter::sendListItem(uint16_t subtype, uint32_t requestId, const TDesC8& name, uint16_t groupId,
                              uint16_t itemId, uint16_t itemType, const TDesC8& block) {
    // The fixed 10 bytes are the five u16 fields: name length, group id, item id, item type and
    // block length. For a 6-byte name and an empty block, the payload is the SNAC header plus 16
    // bytes.
    const int payload = kSnacHeaderSize + kItemFixed + name.Length() + block.Length();
    TDes8 frame = sizedBuffer(kFlapHeaderSize + payload);
    // On false nothing is sent: either the name does not fit its 16-bit length, or the frame could
    // not be started.
    if (name.Length() > 0xFFFF || !startSnacFrame(frame, payload, kFamilyList, subtype, requestId)) {
        return false;
    }
    CFrameCursor out(frame, kFlapHeaderSize + kSnacHeaderSize);
    out.u16(static_cast<uint16_t>(name.Length()));
    out.bytes(name);
    out.u16(groupId);
    out.u16(itemId);
    out.u16(itemType);
    out.u16(static_cast<uint16_t>(block.Length()));
    out.bytes(block);
    sendPacket(frame, false);
    return true;
}

void CAIMWriter::addUser(const CContactElement& contact) {
    sendAddBuddy(contact, false);
}

void CAIMWriter::sendAddBuddy(const CContactElement& contact, bool awaitingAuthorization) {
    // Network id 0 is treated as ICQ. Only ICQ adds carry TLVs and need a nick.
    const bool icq = settings_.getNetworkId() == 0;
    // When a change is already pending, the contact held in it is sent again as it stands, with no
    // checks and no new item id.
    if (!pendingOperation) {
        CContactElement buddy(contact);
        if (!icq) {
            // Other networks use the contact id as the nick.
            buddy.setNick(buddy.getContactId());
        } else if (buddy.getNick().empty()) {
            // Refused before the edit session opens, so none is left open.
            log("CAIMWriter::sendAddBuddy(): no nick, contact not added ", TrelinkEvent::ErrorLog);
            raiseFailure(TrelinkEvent::AddContactWithoutNick);
            return;
        }
        const CContactMap& contacts = contacts_ ? contacts_() : noContacts();
        // Refused as AddContactExists with nothing pending, so requestOperation or endOperation
        // moves on to the next queued change.
        if (contacts.PLookup(buddy.getContactId())) {
            // An add queued behind one for the same contact.
            raiseFailure(TrelinkEvent::AddContactExists);
            return;
        }
        const uint16_t itemId = newBuddyItemId(contacts);
        // An item id of 0 is taken to mean that no free id was found.
        if (itemId == 0) {
            log("CAIMWriter::sendAddBuddy(): every item id is taken, contact not added ",
                TrelinkEvent::ErrorLog);
            raiseFailure(TrelinkEvent::AddContactStepRefused);
            return;
        }
        buddy.setItemId(std::to_string(itemId));
        // Set before the frames go out, so that the answers find the change they belong to.
        pendingOperation = std::make_unique<CAIMRosterOperation>(buddy, CAIMRosterOperation::kAddUser, 1);
    }
    const CContactElement& buddy = pendingOperation->getContact();
    std::vector<std::pair<uint16_t, TDes8>> tlvs;
    if (icq) {
        tlvs.emplace_back(kTlvNick, textOf(buddy.getNick()));
        if (awaitingAuthorization) {
            tlvs.emplace_back(kTlvAwaitingAuthorization, TDes8());
        }
    }
    // The edit session opens ahead of the item itself.
    sendEditStart();
    sendListItem(kListAdd, kAddRequestId, textOf(buddy.getContactId()), itemIdOf(buddy.getGroupId()),
                 itemIdOf(buddy.getItemId()), kItemBuddy, tlvBlock(tlvs));
}

void CAIMWriter::sendRemoveBuddy(const CContactElement& contact) {
    sendEditStart();
    // Unlike the add, a remove opens the edit session before it stores the pending change.
    if (!pendingOperation) {
        pendingOperation =
            std::make_unique<CAIMRosterOperation>(contact, CAIMRosterOperation::kRemoveUser, 1);
    }
    const CContactElement& buddy = pendingOperation->getContact();
    sendListItem(kListDelete, kRemoveRequestId, textOf(buddy.getContactId()), itemIdOf(buddy.getGroupId()),
                 itemIdOf(buddy.getItemId()), kItemBuddy, TDes8());
}

void CAIMWriter::sendRenameBuddy(const CContactElement& contact) {
    if (!pendingOperation) {
        pendingOperation =
            std::make_unique<CAIMRosterOperation>(contact, CAIMRosterOperation::kChangeNick, 1);
    }
    const CContactElement& buddy = pendingOperation->getContact();
    std::vector<std::pair<uint16_t, TDes8>> tlvs;
    // An unauthorized contact keeps the empty awaiting-authorization TLV, placed ahead of the
    // nick.
    if (!buddy.isAuthorized()) {
        tlvs.emplace_back(kTlvAwaitingAuthorization, TDes8());
    }
    tlvs.emplace_back(kTlvNick, textOf(buddy.getNick()));
    sendListItem(kListUpdate, kRenameRequestId, textOf(buddy.getContactId()), itemIdOf(buddy.getGroupId()),
                 itemIdOf(buddy.getItemId()), kItemBuddy, tlvBlock(tlvs));
}

// Rebuilds the group's member list from every contact whose group id matches, and sends it as a
// group item with item id 0. Without a contacts_ callback the list goes out empty. It is false
// when the group is not listed or the frame could not be built.
bool CAIMWriter::sendGroupUpdate(const CContactElement& contact) {
    const CContactElement* group = findGroup(contact.getGroupId());
    if (!group) {
        log("CAIMWriter::sendGroupUpdate(): group " + contact.getGroupId() + " is not listed, nothing sent ",
            TrelinkEvent::ErrorLog);
        return false;
    }
    const std::string groupId = group->getGroupId();
    std::vector<uint16_t> members;
    if (contacts_) {
        const CContactMap& list = contacts_();
        std::string key;
        // Reused for each entry: GetNextAssoc overwrites it on every round.
        CContactElement member(settings_.getNetworkId());
        for (CContactMap::Position at = list.GetStartPosition(); at;) {
            list.GetNextAssoc(at, key, member);
            if (member.getGroupId() == groupId) {
                members.push_back(itemIdOf(member.getItemId()));
            }
        }
    }
    return sendListItem(kListUpdate, kGroupUpdateRequestId, textOf(group->getGroupName()), itemIdOf(groupId),
                        0, kItemGroup, tlvBlock({{kTlvMembers, idList(members)}}));
}

void CAIMWriter::sendAddGroup(const CContactElement& group) {
    if (!pendingOperation) {
        // A group id of 0 means no free id was found, and the group is refused before anything is
        // sent.
        const uint16_t groupId = newGroupItemId();
        if (groupId == 0) {
            log("CAIMWriter::sendAddGroup(): every group id is taken, group not added ",
                TrelinkEvent::ErrorLog);
            raiseFailure(TrelinkEvent::AddGroupStep);
            return;
        }
        CContactElement added(group);
        // The drawn id is kept in the pending copy, so the add frame and later answers use it.
        added.setGroupId(std::to_string(groupId));
        pendingOperation = std::make_unique<CAIMRosterOperation>(added, CAIMRosterOperation::kAddGroup, 1);
    }
    sendEditStart();
    const CContactElement& added = pendingOperation->getContact();
    sendListItem(kListAdd, kAddRequestId, textOf(added.getGroupName()), itemIdOf(added.getGroupId()), 0,
                 kItemGroup, TDes8());
}

// The master group item has an empty name, group 0 and item 0, and its members TLV lists every
// group id in groupList_ order.
void CAIMWriter::sendMasterGroupUpdate() {
    std::vector<uint16_t> groups;
    for (int i = 0; i < groupList_.GetSize(); ++i) {
        groups.push_back(itemIdOf(groupList_.GetAt(i).getGroupId()));
    }
    sendListItem(kListUpdate, kMasterUpdateRequestId, TDes8(), 0, 0, kItemGroup,
                 tlvBlock({{kTlvMembers, idList(groups)}}));
}

void CAIMWriter::sendVisibleListAdd() {
    // Both privacy-list adds send an empty SNAC with request id 5.
    sendEmptySnac(kFamilyPrivacy, kVisibleListAdd, kPrivacyListRequestId);
}

void CAIMWriter::sendInvisibleListAdd() {
    sendEmptySnac(kFamilyPrivacy, kInvisibleListAdd, kPrivacyListRequestId);
}

// ---- authorization ----

// Contact ids (80 bytes at most) fit the byte-wide length fields.
void CAIMWriter::sendFutureAuthRequest(const CContactElement& contact) {
    const TDes8 id = textOf(contact.getContactId());
    // The payload has a 1-byte id length, the id, a 2-byte reason length, the 15-byte reason and a
    // closing u16. For id "12345" that is 1 + 5 + 2 + 15 + 2 = 25 bytes beside the SNAC header.
    const int payload = kSnacHeaderSize + 1 + id.Length() + 2 + kAddMeReasonLength + 2;
    TDes8 frame = sizedBuffer(kFlapHeaderSize + payload);
    if (!startSnacFrame(frame, payload, kFamilyList, kAuthorizationRequest, kAuthorizationRequest)) {
        return;
    }
    CFrameCursor out(frame, kFlapHeaderSize + kSnacHeaderSize);
    out.u8(static_cast<uint8_t>(id.Length()));
    out.bytes(id);
    out.u16(kAddMeReasonLength);
    out.bytes(TDes8(kAddMeReason));
    out.u16(0);
    sendPacket(frame, false);
}

void CAIMWriter::sendAuthorizationReply(const CContactElement& answer) {
    const TDes8 id = textOf(answer.getContactId());
    // The payload has a 1-byte id length, the id, the granted flag (1 when granted, otherwise 0),
    // an empty reason length and a closing u16.
    const int payload = kSnacHeaderSize + 1 + id.Length() + 1 + 2 + 2;
    TDes8 frame = sizedBuffer(kFlapHeaderSize + payload);
    if (!startSnacFrame(frame, payload, kFamilyList, kAuthorizationReply, kAuthorizationReply)) {
        return;
    }
    CFrameCursor out(frame, kFlapHeaderSize + kSnacHeaderSize);
    out.u8(static_cast<uint8_t>(id.Length()));
    out.bytes(id);
    out.u8(answer.is(TrelinkEvent::AuthorizationGranted) ? 1 : 0);
    out.u16(0); // no reason
    out.u16(0);
    sendPacket(frame, false);
}
