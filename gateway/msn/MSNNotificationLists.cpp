// The notification server's contact lists and groups: loading at login, the server's ADD, REM
// and ADG replies, and the requests that change them.
#include "MSNConstants.h"
#include "MSNNotificationServer.h"
#include "MSNText.h"
#include "TransportManager.h"

namespace {

constexpr size_t kAddParamsSize = 200;
// The word of a received ADD that holds the address, with and without the list version before it.
constexpr int kAddVersionedAddress = 4;
constexpr int kAddUnversionedAddress = 3;
constexpr size_t kRemParamsSize = 100;
constexpr size_t kAdgParamsSize = 100;

std::string cut(const std::string& text, size_t n) {
    return text.substr(0, n);
}

} // namespace

CMSNNotificationServer::List* CMSNNotificationServer::listOf(std::string_view word) {
    if (word == msn::kForwardList)
        return &forwardList;
    if (word == msn::kAllowList)
        return &allowList;
    if (word == msn::kBlockList)
        return &blockList;
    if (word == msn::kReverseList)
        return &reverseList;
    return nullptr;
}

bool CMSNNotificationServer::addTo(List& list, std::string_view name, const CContactElement& entry) {
    if (list.add(entry))
        return true;
    if (list.isFull())
        noteFull(list, name);
    return false;
}

void CMSNNotificationServer::noteFull(const List& list, std::string_view name) {
    if (fullListsLogged.insert(&list).second)
        log("CMSNNotificationServer: list " + std::string(name) + " holds " + std::to_string(List::kLimit) +
                " entries, further entries refused",
            TrelinkEvent::ErrorLog);
}

std::string CMSNNotificationServer::groupNameById(const std::string& groupId) const {
    const std::string id = groupId.substr(0, groupId.find(','));
    const CContactElement* group = groups.find(id);
    return group ? group->getGroupName() : id;
}

void CMSNNotificationServer::noteListChange(int id, ListChange change) {
    if (change != ListChange::Other)
        listRequests[id] = change;
}

CContactElement CMSNNotificationServer::contactFrom(const std::string& id,
                                                    const std::string& encodedNick) const {
    CContactElement contact(settings.getNetworkId());
    contact.setContactId(cut(id, msn::kIdSize));
    contact.setNick(cut(msn::urlDecode(encodedNick), msn::kNickSize));
    contact.setStatus(0);
    return contact;
}

void CMSNNotificationServer::analyzeLSG() {
    CContactElement group(settings.getNetworkId());
    group.setGroupId(cut(word(1), msn::kGroupSize));
    group.setGroupNameFromUtf8(msn::urlDecode(cut(word(2), msn::kGroupSize)));
    if (addTo(groups, "of groups", group))
        raise(group, TrelinkEvent::AddGroupToContactList);
}

void CMSNNotificationServer::analyzeLST() {
    ++lstCounter;
    CContactElement contact = contactFrom(word(1), word(2));
    if (commandLine.tokens().size() > 4) {
        const std::string groupId = cut(word(4).substr(0, word(4).find(',')), msn::kGroupSize);
        contact.setGroupId(groupId);
        contact.setGroupName(cut(groupNameById(groupId), msn::kGroupSize));
    }
    const std::optional<uint32_t> bits = decimalValue(word(3));
    if (!bits)
        log("CMSNNotificationServer::analyzeLST(): bad list bits " + word(3), TrelinkEvent::ErrorLog);
    const uint32_t b = bits.value_or(0);
    if (b & msn::kBlockBit)
        addTo(blockList, msn::kBlockList, contact);
    if (b & msn::kAllowBit)
        addTo(allowList, msn::kAllowList, contact);
    if ((b & msn::kForwardBit) && addTo(forwardList, msn::kForwardList, contact))
        raise(contact, TrelinkEvent::AddMeToContactList);
    const bool newOnReverse = (b & msn::kReverseBit) && addTo(reverseList, msn::kReverseList, contact);
    if (newOnReverse && !(b & (msn::kAllowBit | msn::kBlockBit)))
        raise(contact, TrelinkEvent::AuthorizationRequestReceived);
    if (listCountKnown && lstCounter >= listCount)
        completeLogin();
}

void CMSNNotificationServer::analyzeADD() {
    const std::string list = word(2);
    // "ADD" id list version address name [group]; servers of other makers leave the version out
    // when a contact adds the user ("ADD 0 RL address name"). The form is told by the version's
    // place, never by which word looks like an address: a friendly name may be one too.
    const int address = decimalValue(word(3)) ? kAddVersionedAddress : kAddUnversionedAddress;
    if (!msn::isAccountAddress(word(address), msn::kIdSize)) {
        log("CMSNNotificationServer::analyzeADD(): no address in the reply, it is ignored",
            TrelinkEvent::ErrorLog);
        return;
    }
    CContactElement contact = contactFrom(word(address), word(address + 1));
    if (commandLine.tokens().size() > static_cast<size_t>(address + 2)) {
        contact.setGroupId(cut(word(address + 2), msn::kGroupSize));
        contact.setGroupName(cut(groupNameById(contact.getGroupId()), msn::kGroupSize));
    }
    const std::string id = contact.getContactId();
    List* l = listOf(list);
    // A contact is on a list once: a repeated ADD changes nothing and tells nobody.
    if (l && l->contains(id))
        return;
    // A full list takes nobody more, and nobody is told of a contact it did not take.
    if (l && l->isFull()) {
        noteFull(*l, list);
        return;
    }
    if (list == msn::kForwardList) {
        raise(contact, TrelinkEvent::AddMeToContactList);
    } else if (list == msn::kBlockList) {
        raise(contact, TrelinkEvent::UserAddedToIgnoreList);
    } else if (list == msn::kAllowList) {
        // Only a contact that leaves the block list is taken off the ignore list.
        if (leavingBlockList.erase(id) > 0 || blockList.contains(id))
            raise(contact, TrelinkEvent::UserRemovedFromIgnoreList);
    } else if (list == msn::kReverseList) {
        if (!blockList.contains(id) && !allowList.contains(id))
            raise(contact, TrelinkEvent::AuthorizationRequestReceived);
    }
    if (l)
        l->add(contact);
}

void CMSNNotificationServer::analyzeREM() {
    const std::string list = word(2);
    const std::string id = word(4);
    if (list == msn::kForwardList) {
        // A reply that takes the contact out of one group only leaves it on the list.
        if (const CContactElement* at = forwardList.find(id); at && word(5).empty()) {
            CContactElement stored = *at;
            forwardList.remove(id);
            raise(stored, TrelinkEvent::RemoveMeFromContactList);
        }
    } else if (List* l = listOf(list)) {
        l->remove(id);
    }
    if (!nickChanging || !pendingNick)
        return;
    struct Pending {
        std::string_view word;
        bool& flag;
    };
    for (Pending p : {Pending{msn::kForwardList, flPending}, Pending{msn::kBlockList, blPending},
                      Pending{msn::kAllowList, alPending}}) {
        if (p.flag && list == p.word) {
            const CContactElement copy = *pendingNick;
            p.flag = false;
            sendADD(p.word, copy, ListChange::ChangeNick);
            if (!flPending && !blPending && !alPending) {
                nickChanging = false;
                pendingNick.reset();
            }
            break;
        }
    }
}

void CMSNNotificationServer::analyzeADG() {
    // The reply names the group before its id: "ADG" id version name group-id.
    CContactElement group(settings.getNetworkId());
    group.setGroupId(cut(word(4), msn::kGroupSize));
    group.setGroupNameFromUtf8(cut(msn::urlDecode(word(3)), msn::kGroupSize));
    if (addTo(groups, "of groups", group))
        raise(group, TrelinkEvent::GroupAdded);
}

void CMSNNotificationServer::addUser(const CContactElement& contact) {
    const bool forwardAsked = sendADD(msn::kForwardList, contact, ListChange::AddContact);
    // One add is one notice when refused: the allow-list step reports only when it is the only one.
    if (!blockList.contains(contact.getContactId()))
        sendADD(msn::kAllowList, contact, forwardAsked ? ListChange::Other : ListChange::AddContact);
}

void CMSNNotificationServer::removeUser(const CContactElement& contact) {
    sendREM(msn::kForwardList, contact, ListChange::RemoveContact);
}

bool CMSNNotificationServer::sendADD(std::string_view list, const CContactElement& contact,
                                     ListChange change) {
    List* l = listOf(list);
    if (l && l != &reverseList && l->contains(contact.getContactId()))
        return false;
    std::string params =
        std::string(list) + " " + contact.getContactId() + " " + msn::urlEncode(contact.getNick());
    if (list == msn::kForwardList)
        params += " " + contact.getGroupId();
    if (params.size() > kAddParamsSize) {
        log("CMSNNotificationServer::sendADD(): parameters too long", TrelinkEvent::ErrorLog);
        return false;
    }
    const int id = transactionId;
    if (!transmit("ADD", params))
        return false;
    noteListChange(id, change);
    return true;
}

void CMSNNotificationServer::sendREM(std::string_view list, const CContactElement& contact,
                                     ListChange change) {
    List* l = listOf(list);
    if (l && l != &reverseList && !l->contains(contact.getContactId()))
        return;
    // Without a group id the contact leaves the forward list; with one, only that group.
    const std::string params = std::string(list) + " " + contact.getContactId();
    if (params.size() > kRemParamsSize) {
        log("CMSNNotificationServer::sendREM(): parameters too long", TrelinkEvent::ErrorLog);
        return;
    }
    const int id = transactionId;
    if (transmit("REM", params))
        noteListChange(id, change);
}

void CMSNNotificationServer::sendADG(const CContactElement& group) {
    const std::string name = msn::urlEncode(group.getGroupName());
    if (name.size() > kAdgParamsSize) {
        log("CMSNNotificationServer::sendADG(): name too long", TrelinkEvent::ErrorLog);
        return;
    }
    transmit("ADG", name);
}

void CMSNNotificationServer::addUserToIgnorList(const CContactElement& contact) {
    sendREM(msn::kAllowList, contact);
    sendADD(msn::kBlockList, contact);
}

void CMSNNotificationServer::removeUserFromIgnorList(const CContactElement& contact) {
    if (blockList.contains(contact.getContactId()))
        leavingBlockList.insert(contact.getContactId());
    sendREM(msn::kBlockList, contact);
    sendADD(msn::kAllowList, contact);
}

void CMSNNotificationServer::changeNick(const CContactElement& contact) {
    nickChanging = true;
    pendingNick = std::make_unique<CContactElement>(contact);
    const std::string id = contact.getContactId();
    flPending = forwardList.contains(id);
    alPending = allowList.contains(id);
    blPending = blockList.contains(id);
    // The contact comes back to the forward list in its stored group.
    if (flPending) {
        if (pendingNick->getGroupId().empty())
            pendingNick->setGroupId(forwardList.find(id)->getGroupId());
        sendREM(msn::kForwardList, *pendingNick, ListChange::ChangeNick);
    }
    if (alPending)
        sendREM(msn::kAllowList, *pendingNick, ListChange::ChangeNick);
    if (blPending)
        sendREM(msn::kBlockList, *pendingNick, ListChange::ChangeNick);
    if (!flPending && !alPending && !blPending) {
        nickChanging = false;
        pendingNick.reset();
    }
}

void CMSNNotificationServer::getGroups(CContactArray& out) const {
    for (const CContactElement& g : groups)
        out.Add(g);
}
