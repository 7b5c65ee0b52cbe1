// The listener's stores and the handlers that turn dispatched events into host calls. Every text
// handed to the host is a zero-terminated copy that lives for the call only.
#include "OrbiListener.h"

#include "ContactElement.h"
#include "MessageElement.h"

#include <string>

namespace {

// Host length arguments are int32; the zero terminator from c_str is not counted.
int32_t lengthOf(const std::string& text) {
    return static_cast<int32_t>(text.size());
}

} // namespace

// Network ids: 0 selects the ICQ store, 1 MSN, 2 AIM and 3 Yahoo; any other id gives null.
CContactMap* COrbiListener::contactsOf(int networkId) {
    switch (networkId) {
    case 0:
        return &icqContacts;
    case 1:
        return &msnContacts;
    case 2:
        return &aimContacts;
    case 3:
        return &yahooContacts;
    default:
        return nullptr;
    }
}

// Uses the same id mapping as contactsOf, so a network's contacts and groups stay paired.
const COrbiListener::GroupStore* COrbiListener::groupsOf(int networkId) const {
    switch (networkId) {
    case 0:
        return &icqGroups;
    case 1:
        return &msnGroups;
    case 2:
        return &aimGroups;
    case 3:
        return &yahooGroups;
    default:
        return nullptr;
    }
}

COrbiListener::GroupStore* COrbiListener::groupsOf(int networkId) {
    // The non-const overload forwards to the const one so that both share one mapping.
    return const_cast<GroupStore*>(static_cast<const COrbiListener*>(this)->groupsOf(networkId));
}

bool COrbiListener::findContact(const std::string& contactId, int networkId, CContactElement& out) {
    CContactMap* store = contactsOf(networkId);
    return store && store->Lookup(contactId, out);
}

bool COrbiListener::findGroup(int networkId, const std::string& groupName, std::string& groupId) const {
    const GroupStore* groups = groupsOf(networkId);
    if (!groups)
        return false;
    auto it = groups->find(groupName);
    if (it == groups->end())
        return false;
    groupId = it->second;
    return true;
}

bool COrbiListener::getFirstGroup(int networkId, std::string& groupName) const {
    const GroupStore* groups = groupsOf(networkId);
    if (!groups || groups->empty())
        return false;
    groupName = groups->begin()->first;
    return true;
}

// The element is taken by value because a copy of it is stored.
void COrbiListener::meContactAdded(CContactElement element) {
    const int id = element.getNetworkId();
    const std::string contactId = element.getContactId();
    CContactMap* store = contactsOf(id);
    // A contact already stored is neither stored again nor reported to the host.
    if (store && store->PLookup(contactId))
        return;
    // An unknown network id is reported as notice 1, the code meErr uses for AddUserFailed.
    if (!store) {
        if (callbackTable && callbackTable->notice)
            callbackTable->notice(static_cast<uint32_t>(id), 1);
        return;
    }
    // Stored before the host hears of it, so lookups made from inside contactAdded find it.
    store->SetAt(contactId, element);
    if (callbackTable && callbackTable->contactAdded) {
        const std::string nick = element.getNick();
        callbackTable->contactAdded(static_cast<uint32_t>(id), contactId.c_str(), lengthOf(contactId),
                                    nick.c_str(), lengthOf(nick), element.getStatus());
    }
}

void COrbiListener::meContactRemoved(CContactElement& element) {
    const int id = element.getNetworkId();
    const std::string contactId = element.getContactId();
    CContactMap* store = contactsOf(id);
    // An unknown network or a contact that is not stored is ignored without any notice.
    if (!store || !store->PLookup(contactId))
        return;
    // A failed removal is reported as notice 3, the code meErr uses for RemoveUserFailed.
    if (!store->RemoveKey(contactId)) {
        if (callbackTable && callbackTable->notice)
            callbackTable->notice(static_cast<uint32_t>(id), 3);
        return;
    }
    if (callbackTable && callbackTable->contactRemoved)
        callbackTable->contactRemoved(static_cast<uint32_t>(id), contactId.c_str(), lengthOf(contactId));
}

void COrbiListener::meMessageReceived(CMessageElement& element) {
    if (!callbackTable || !callbackTable->messageReceived)
        return;
    const std::string contactId = element.getContact().getContactId();
    const std::string text = element.getText();
    callbackTable->messageReceived(static_cast<uint32_t>(element.getNetworkId()), contactId.c_str(),
                                   lengthOf(contactId), text.c_str(), lengthOf(text));
}

void COrbiListener::meStatusChanged(CContactElement& element) {
    if (!callbackTable)
        return;
    const int id = element.getNetworkId();
    const std::string contactId = element.getContactId();
    // The stored copy is updated only when present; the host is told of the change either way,
    // even for an unknown network id.
    if (CContactMap* store = contactsOf(id)) {
        if (CContactElement* stored = store->PLookup(contactId))
            stored->setStatus(element.getStatus());
    }
    if (callbackTable->statusChanged)
        callbackTable->statusChanged(static_cast<uint32_t>(id), contactId.c_str(), lengthOf(contactId),
                                     element.getStatus());
}

// Notice 7 for a failed connection; meLinkFailed may send a more specific code for the same
// failure.
void COrbiListener::meConnectionFailed(CEventElement& element) {
    if (callbackTable && callbackTable->notice)
        callbackTable->notice(static_cast<uint32_t>(element.getNetworkId()), 7);
}

void COrbiListener::meConnected(CEventElement& element) {
    if (callbackTable && callbackTable->transportConnected)
        callbackTable->transportConnected(static_cast<uint32_t>(element.getNetworkId()));
}

void COrbiListener::meAuthorizationFailed(CEventElement& element) {
    if (callbackTable && callbackTable->notice)
        callbackTable->notice(static_cast<uint32_t>(element.getNetworkId()), 6);
}

void COrbiListener::meDisconnected(CEventElement& element) {
    const int id = element.getNetworkId();
    // All stored contacts of that network are dropped before the host is told; its groups are
    // kept.
    if (CContactMap* store = contactsOf(id))
        store->RemoveAll();
    if (callbackTable && callbackTable->transportDisconnected)
        callbackTable->transportDisconnected(static_cast<uint32_t>(id));
}

void COrbiListener::meAuthorizationRequest(CContactElement& element) {
    if (!callbackTable)
        return;
    const auto network = static_cast<uint32_t>(element.getNetworkId());
    const std::string contactId = element.getContactId();
    // The named callback is preferred. An empty nick falls back to the contact id, so a contact
    // "123" with no nick is sent as "123", "123".
    if (callbackTable->authorizationRequestNamed) {
        const std::string nick = element.getNick().empty() ? contactId : element.getNick();
        callbackTable->authorizationRequestNamed(network, contactId.c_str(), lengthOf(contactId),
                                                 nick.c_str(), lengthOf(nick));
    } else if (callbackTable->authorizationRequest) {
        callbackTable->authorizationRequest(network, contactId.c_str(), lengthOf(contactId));
    }
}

void COrbiListener::meNickChanged(CContactElement& element) {
    if (!callbackTable || !callbackTable->nickChanged)
        return;
    const std::string contactId = element.getContactId();
    const std::string nick = element.getNick();
    callbackTable->nickChanged(static_cast<uint32_t>(element.getNetworkId()), contactId.c_str(),
                               lengthOf(contactId), nick.c_str(), lengthOf(nick));
}

// Notice 8 when the connection gave up, whichever callback count the host gave.
void COrbiListener::meConnectionGaveUp(CEventElement& element) {
    if (callbackTable && callbackTable->notice)
        callbackTable->notice(static_cast<uint32_t>(element.getNetworkId()), 8);
}

void COrbiListener::meSignOnUnanswered(CEventElement& element) {
    constexpr int32_t kSignOnUnanswered = 9;
    if (callbackTable && callbackTable->notice)
        callbackTable->notice(static_cast<uint32_t>(element.getNetworkId()), kSignOnUnanswered);
}

void COrbiListener::meLinkFailed(CEventElement& element, LinkFailure why) {
    constexpr int32_t kNameNotFound = 10;
    constexpr int32_t kConnectionRefused = 11;
    constexpr int32_t kConnectionQuiet = 12;
    constexpr int32_t kConnectionClosed = 13;
    // Every LinkFailure value other than Other sets the code below, and Other returns before any
    // notice.
    int32_t code = 0;
    switch (why) {
    case LinkFailure::NameNotFound:
        code = kNameNotFound;
        break;
    case LinkFailure::Refused:
        code = kConnectionRefused;
        break;
    case LinkFailure::Quiet:
        code = kConnectionQuiet;
        break;
    case LinkFailure::Closed:
        code = kConnectionClosed;
        break;
    case LinkFailure::Other:
        return;
    }
    if (callbackTable && callbackTable->notice)
        callbackTable->notice(static_cast<uint32_t>(element.getNetworkId()), code);
}

void COrbiListener::meSignedOn(CEventElement& element) {
    constexpr int32_t kSignedOn = 14;
    // hearsSignOns is set only for a host that gave the full table.
    if (hearsSignOns && callbackTable && callbackTable->notice)
        callbackTable->notice(static_cast<uint32_t>(element.getNetworkId()), kSignedOn);
}

void COrbiListener::meUserAddedToIgnorList(CContactElement& element) {
    if (!callbackTable || !callbackTable->userAddedToIgnorList)
        return;
    const std::string contactId = element.getContactId();
    callbackTable->userAddedToIgnorList(static_cast<uint32_t>(element.getNetworkId()), contactId.c_str(),
                                        lengthOf(contactId));
}

void COrbiListener::meUserRemovedFromIgnorList(CContactElement& element) {
    if (!callbackTable || !callbackTable->userRemovedFromIgnorList)
        return;
    const std::string contactId = element.getContactId();
    callbackTable->userRemovedFromIgnorList(static_cast<uint32_t>(element.getNetworkId()), contactId.c_str(),
                                            lengthOf(contactId));
}

void COrbiListener::meGroupAdded(CContactElement& element) {
    // Keyed by group name, so a repeated name replaces the stored id. The map's string order
    // decides which group getFirstGroup returns.
    if (GroupStore* groups = groupsOf(element.getNetworkId()))
        (*groups)[element.getGroupName()] = element.getGroupId();
}

void COrbiListener::meMessageOutcome(int networkId, const std::string& contactId, bool written) {
    constexpr int32_t kMessageNotSent = 4;
    if (!callbackTable)
        return;
    const auto network = static_cast<uint32_t>(networkId);
    // With messageOutcome, success and failure are both reported. Without it, only a failure is
    // reported, as notice 4, and a success goes unreported.
    if (callbackTable->messageOutcome)
        callbackTable->messageOutcome(network, contactId.c_str(), lengthOf(contactId), written ? 1 : 0);
    else if (!written && callbackTable->notice)
        callbackTable->notice(network, kMessageNotSent);
}

void COrbiListener::meErr(CEventElement& element) {
    int code = 0;
    // Maps each known error event to a notice code; any other type is logged and no notice is
    // sent.
    switch (element.getEventType()) {
    case TrelinkEvent::LoggedInElsewhere:
        code = 5;
        break;
    case TrelinkEvent::AddUserFailed:
        code = 1;
        break;
    case TrelinkEvent::RemoveUserFailed:
        code = 3;
        break;
    case TrelinkEvent::ChangeNickFailed:
        code = 2;
        break;
    case TrelinkEvent::SendMessageFailed:
        code = 4;
        break;
    default:
        writeLog("COrbiListener::meErr. Unknown Event code!!!");
        return;
    }
    if (callbackTable && callbackTable->notice)
        callbackTable->notice(static_cast<uint32_t>(element.getNetworkId()), code);
}
