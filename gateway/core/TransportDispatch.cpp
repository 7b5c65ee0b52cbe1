// CTransportManager::meEventReceived: every event of the library on its way to the host.
#include "TransportManager.h"

#include "OrbiListener.h"

#include <cctype>

namespace {

// Put before each named event's name in the log, except AuthorizationFailed, whose name is logged
// bare.
constexpr const char* kPrefix = "CTransportManager::meEventReceived()=";

// The record's first text: a message's or log line's text, a contact's nick.
std::string firstText(const CEventElement& element) {
    // An element of none of these kinds gives empty text.
    if (auto* message = dynamic_cast<const CMessageElement*>(&element))
        return message->getText();
    if (auto* line = dynamic_cast<const CLogElement*>(&element))
        return line->getText();
    if (auto* contact = dynamic_cast<const CContactElement*>(&element))
        return contact->getNick();
    return {};
}

} // namespace

void CTransportManager::meEventReceived(CEventElement& element) {
    // Without a listener nothing is done, not even the log line.
    if (!listener)
        return;
    // Marks a dispatch in progress for the whole call, so a posted reap of retired transports
    // waits until it ends.
    DispatchScope scope(*this);
    const TrelinkEvent type = element.getEventType();
    // Types outside the library's event range are dropped without a log line.
    if (toInt(type) < kTrelinkFirstEvent || toInt(type) > kTrelinkLastEvent)
        return;
    // Log lines must not go through log(), which itself raises Log events through here; they go
    // straight to the host.
    if (type == TrelinkEvent::Log) {
        listener->logText(firstText(element));
        return;
    }
    if (type == TrelinkEvent::ErrorLog) {
        listener->logError(firstText(element));
        return;
    }
    // A type that reports a failure is logged by its text, retyped to the canonical failure and
    // handed to meErr.
    if (const std::optional<TrelinkEvent> reported = trelinkReportedFailure(type)) {
        failure(element, *reported);
        return;
    }
    const char* name = trelinkEventName(type);
    if (!name)
        return; // raised only as failures elsewhere, or without handling
    // This log call re-enters meEventReceived with the shared Log element, which ends at the Log
    // branch above.
    log(type == TrelinkEvent::AuthorizationFailed ? std::string(name) : std::string(kPrefix) + name);
    dispatch(element);
}

void CTransportManager::dispatch(CEventElement& element) {
    // A host callback may call back in and end the library: read the listener afresh each step.
    const int id = element.getNetworkId();
    // Null for elements that are not contacts; each case below that needs a contact is skipped
    // then.
    auto* contact = dynamic_cast<CContactElement*>(&element);
    switch (element.getEventType()) {
    case TrelinkEvent::AddMeToContactList:
        if (listener && contact)
            contactAdded(*contact);
        break;
    case TrelinkEvent::RemoveMeFromContactList:
        if (listener && contact)
            listener->meContactRemoved(*contact);
        break;
    case TrelinkEvent::MessageReceived:
        if (auto* message = dynamic_cast<CMessageElement*>(&element)) {
            // The sender is resolved even without a listener, so the host sees the stored contact
            // when there is one.
            resolveSender(*message);
            if (listener)
                listener->meMessageReceived(*message);
        }
        break;
    case TrelinkEvent::StatusChanged:
        // validId guards statusChanged, which indexes lastStatus by the id.
        if (listener && contact && validId(id))
            statusChanged(*contact);
        break;
    case TrelinkEvent::ConnectionFailed:
        // Own-kind users of the network are dropped before the host hears of a failure, but after
        // it for a disconnect.
        dropOrbiUsersOfNetwork(id);
        if (listener)
            listener->meConnectionFailed(element);
        break;
    case TrelinkEvent::TransportConnected:
        // State 1 marks the transport connected; startTransport had set it to 0.
        if (validId(id))
            transportState[static_cast<size_t>(id)] = 1;
        if (listener)
            listener->meConnected(element);
        break;
    case TrelinkEvent::AuthorizationFailed:
        // Only the first refusal since the transport's start reaches the host.
        if (listener && firstRefusal(id))
            listener->meAuthorizationFailed(element);
        break;
    case TrelinkEvent::TransportDisconnected:
        if (listener)
            listener->meDisconnected(element);
        dropOrbiUsersOfNetwork(id);
        break;
    case TrelinkEvent::AuthorizationRequestReceived:
        if (listener && contact)
            listener->meAuthorizationRequest(*contact);
        break;
    case TrelinkEvent::NickChanged:
        if (listener && contact)
            listener->meNickChanged(*contact);
        break;
    case TrelinkEvent::ConnectionFailedTalert:
        dropOrbiUsersOfNetwork(id);
        if (listener)
            listener->meConnectionGaveUp(element);
        break;
    case TrelinkEvent::UserAddedToIgnoreList:
        if (listener && contact)
            listener->meUserAddedToIgnorList(*contact);
        break;
    case TrelinkEvent::UserRemovedFromIgnoreList:
        if (listener && contact)
            listener->meUserRemovedFromIgnorList(*contact);
        break;
    case TrelinkEvent::AddGroupToContactList:
        if (listener && contact)
            listener->meGroupAdded(*contact);
        break;
    default:
        // Every other named event: the log line was all.
        break;
    }
}

void CTransportManager::failure(CEventElement& element, TrelinkEvent canonical) {
    // The text is logged from the element as raised, before its type changes.
    log(firstText(element));
    element.setEventType(canonical);
    if (listener)
        listener->meErr(element);
}

void CTransportManager::resolveSender(CMessageElement& message) {
    CContactElement& sender = message.getContact();
    // Copied, since setContact below replaces the contact that sender refers to.
    const std::string id = sender.getContactId();
    // A known contact replaces the sender whole; an unknown one gets its id as nick.
    if (const CContactElement* stored = getContactList(message.getNetworkId()).PLookup(id)) {
        message.setContact(CContactElement(*stored));
    } else {
        sender.setNick(id);
    }
}

void CTransportManager::statusChanged(CContactElement& contact) {
    const int id = contact.getNetworkId();
    const std::string contactId = contact.getContactId();
    // Servers also tell of the own account and of ids that are not on the list.
    if (isOwnLogin(id, contactId))
        return;
    const int status = contact.getStatus();
    auto& known = lastStatus[static_cast<size_t>(id)];
    const auto last = known.find(contactId);
    // A missing entry counts as status 0. For a known id at 2, a new 2 returns here, while a 0
    // erases it, drops its own-kind entry and tells the host if it is on the list. An unknown id
    // going to 0 returns here too, so the erase below only ever sees a found entry.
    if ((last == known.end() ? 0 : last->second) == status)
        return;
    if (status != 0)
        known[contactId] = status;
    else
        known.erase(last);
    if (status == 0)
        removeOrbiUser(contact);
    // Statuses of ids off the list are still kept, for contactAdded to use later.
    if (getContactList(id).PLookup(contactId))
        listener->meStatusChanged(contact);
}

void CTransportManager::contactAdded(CContactElement& contact) {
    // A copy, so the caller's element keeps its status.
    CContactElement added(contact);
    const int id = added.getNetworkId();
    if (validId(id)) {
        // A contact the server has told of before comes with the status the server gave it.
        auto& known = lastStatus[static_cast<size_t>(id)];
        // Otherwise a non-zero status given with the add is remembered, unless it belongs to the
        // own login.
        if (const auto last = known.find(added.getContactId()); last != known.end())
            added.setStatus(last->second);
        else if (added.getStatus() != 0 && !isOwnLogin(id, added.getContactId()))
            known[added.getContactId()] = added.getStatus();
    }
    listener->meContactAdded(added);
}

bool CTransportManager::isOwnLogin(int networkId, const std::string& contactId) const {
    if (!validId(networkId) || !entries[static_cast<size_t>(networkId)].settings)
        return false;
    // Screen names and addresses compare without case and blanks.
    const auto plain = [](const std::string& name) {
        std::string out;
        for (const char c : name) {
            if (c != ' ')
                out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return out;
    };
    // Example: "My Name" and "myname" both become "myname" and match.
    return plain(contactId) == plain(entries[static_cast<size_t>(networkId)].settings->getLogin());
}

bool CTransportManager::firstRefusal(int networkId) {
    // Ids outside the range report every refusal.
    if (!validId(networkId))
        return true;
    Entry& entry = entries[static_cast<size_t>(networkId)];
    if (entry.refusalReported)
        return false;
    entry.refusalReported = true;
    return true;
}

void CTransportManager::reportContactsOffline(int networkId) {
    if (!validId(networkId))
        return;
    // A copy: each StatusChanged raised below reaches statusChanged, which erases from lastStatus
    // while this loop runs.
    const auto online = lastStatus[static_cast<size_t>(networkId)];
    for (const auto& [contactId, status] : online) {
        CContactElement gone(networkId);
        // The stored contact supplies the rest; id, network, status and type are then set for the
        // offline event.
        if (const CContactElement* stored = getContactList(networkId).PLookup(contactId))
            gone = CContactElement(*stored);
        gone.setContactId(contactId);
        gone.setNetworkId(networkId);
        gone.setStatus(0);
        gone.setEventType(TrelinkEvent::StatusChanged);
        // Takes the whole event path, so it is logged, and it reaches the host only for contacts
        // on the list.
        meEventReceived(gone);
    }
    // Clears what the events left, for example when no listener is set and meEventReceived
    // returned at once.
    lastStatus[static_cast<size_t>(networkId)].clear();
}
