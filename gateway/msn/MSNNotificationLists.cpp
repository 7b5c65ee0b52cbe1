// The notification server's contact lists and groups: loading at login, the server's ADD, REM
// and ADG replies, and the requests that change them.
#include "MSNConstants.h"
#include "MSNNotificationServer.h"
#include "MSNText.h"
#include "TransportManager.h"

#include <algorithm>

namespace {

constexpr size_t kAddParamsSize = 200;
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

bool CMSNNotificationServer::contains(const List& list, const std::string& id) {
    return std::any_of(list.begin(), list.end(),
                       [&](const CContactElement& c) { return c.getContactId() == id; });
}

void CMSNNotificationServer::removeFrom(List& list, const std::string& id) {
    const auto at = std::find_if(list.begin(), list.end(),
                                 [&](const CContactElement& c) { return c.getContactId() == id; });
    if (at != list.end())
        list.erase(at);
}

std::string CMSNNotificationServer::groupNameById(const std::string& groupId) const {
    const std::string id = groupId.substr(0, groupId.find(','));
    for (const CContactElement& g : groups) {
        if (g.getGroupId() == id)
            return g.getGroupName();
    }
    return id;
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
    groups.push_back(group);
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
        blockList.push_back(contact);
    if (b & msn::kAllowBit)
        allowList.push_back(contact);
    if (b & msn::kForwardBit) {
        forwardList.push_back(contact);
        raise(contact, TrelinkEvent::AddMeToContactList);
    }
    if (b & msn::kReverseBit)
        reverseList.push_back(contact);
    if ((b & msn::kReverseBit) && !(b & (msn::kAllowBit | msn::kBlockBit)))
        raise(contact, TrelinkEvent::AuthorizationRequestReceived);
    if (listCountKnown && lstCounter >= listCount)
        completeLogin();
}

void CMSNNotificationServer::analyzeADD() {
    const std::string list = word(2);
    CContactElement contact = contactFrom(word(4), word(5));
    if (commandLine.tokens().size() >= 7) {
        contact.setGroupId(cut(word(6), msn::kGroupSize));
        contact.setGroupName(cut(groupNameById(contact.getGroupId()), msn::kGroupSize));
    }
    const std::string id = contact.getContactId();
    if (list == msn::kForwardList) {
        raise(contact, TrelinkEvent::AddMeToContactList);
    } else if (list == msn::kBlockList) {
        raise(contact, TrelinkEvent::UserAddedToIgnoreList);
    } else if (list == msn::kAllowList) {
        // Only a contact that leaves the block list is taken off the ignore list.
        if (leavingBlockList.erase(id) > 0 || contains(blockList, id))
            raise(contact, TrelinkEvent::UserRemovedFromIgnoreList);
    } else if (list == msn::kReverseList) {
        if (!contains(blockList, id) && !contains(allowList, id))
            raise(contact, TrelinkEvent::AuthorizationRequestReceived);
    }
    if (List* l = listOf(list))
        l->push_back(contact);
}

void CMSNNotificationServer::analyzeREM() {
    const std::string list = word(2);
    const std::string id = word(4);
    if (list == msn::kForwardList) {
        const auto at = std::find_if(forwardList.begin(), forwardList.end(),
                                     [&](const CContactElement& c) { return c.getContactId() == id; });
        if (at != forwardList.end()) {
            CContactElement stored = *at;
            forwardList.erase(at);
            raise(stored, TrelinkEvent::RemoveMeFromContactList);
        }
    } else if (List* l = listOf(list)) {
        removeFrom(*l, id);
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
            sendADD(p.word, copy);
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
    groups.push_back(group);
    raise(group, TrelinkEvent::GroupAdded);
}

void CMSNNotificationServer::addUser(const CContactElement& contact) {
    sendADD(msn::kForwardList, contact);
    if (!contains(blockList, contact.getContactId()))
        sendADD(msn::kAllowList, contact);
}

void CMSNNotificationServer::sendADD(std::string_view list, const CContactElement& contact) {
    List* l = listOf(list);
    if (l && l != &reverseList && contains(*l, contact.getContactId()))
        return;
    std::string params =
        std::string(list) + " " + contact.getContactId() + " " + msn::urlEncode(contact.getNick());
    if (list == msn::kForwardList)
        params += " " + contact.getGroupId();
    if (params.size() > kAddParamsSize) {
        log("CMSNNotificationServer::sendADD(): parameters too long", TrelinkEvent::ErrorLog);
        return;
    }
    transmit("ADD", params);
}

void CMSNNotificationServer::sendREM(std::string_view list, const CContactElement& contact) {
    List* l = listOf(list);
    if (l && l != &reverseList && !contains(*l, contact.getContactId()))
        return;
    std::string params = std::string(list) + " " + contact.getContactId();
    if (list == msn::kForwardList)
        params += " " + contact.getGroupId();
    if (params.size() > kRemParamsSize) {
        log("CMSNNotificationServer::sendREM(): parameters too long", TrelinkEvent::ErrorLog);
        return;
    }
    transmit("REM", params);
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
    if (contains(blockList, contact.getContactId()))
        leavingBlockList.insert(contact.getContactId());
    sendREM(msn::kBlockList, contact);
    sendADD(msn::kAllowList, contact);
}

void CMSNNotificationServer::changeNick(const CContactElement& contact) {
    nickChanging = true;
    pendingNick = std::make_unique<CContactElement>(contact);
    const std::string id = contact.getContactId();
    flPending = contains(forwardList, id);
    alPending = contains(allowList, id);
    blPending = contains(blockList, id);
    // The REM of the forward list names the stored group.
    if (flPending) {
        for (const CContactElement& c : forwardList) {
            if (c.getContactId() == id && pendingNick->getGroupId().empty())
                pendingNick->setGroupId(c.getGroupId());
        }
        sendREM(msn::kForwardList, *pendingNick);
    }
    if (alPending)
        sendREM(msn::kAllowList, *pendingNick);
    if (blPending)
        sendREM(msn::kBlockList, *pendingNick);
    if (!flPending && !alPending && !blPending) {
        nickChanging = false;
        pendingNick.reset();
    }
}

void CMSNNotificationServer::getGroups(CContactArray& out) const {
    for (const CContactElement& g : groups)
        out.Add(g);
}
