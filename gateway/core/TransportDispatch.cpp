// CTransportManager::meEventReceived: every event of the library on its way to the host.
#include "TransportManager.h"

#include "OrbiListener.h"

#include <array>

namespace {

constexpr const char* kPrefix = "CTransportManager::meEventReceived()=";

// The event names that the dispatch logs, by event type; null: no name line.
const char* eventName(int type) {
    switch (type) {
    case 2:
        return "__EVENT_ADD_ME_TO_CONTACT_LIST";
    case 3:
        return "__EVENT_REMOVE_ME_FROM_CONTACT_LIST";
    case 4:
        return "__EVENT_ME_MESSAGE_RECEIVED";
    case 5:
        return "__EVENT_STATUS_CHANGED";
    case 6:
        return "__EVENT_CONNECTION_FAILED";
    case 8:
        return "__EVENT_TRANSPORT_CONNECTED";
    case 10:
        return "__EVENT_ERT";
    case 11:
        return "__EVENT_TRANSPORT_DISCONNECTED";
    case 12:
        return "__EVENT_ME_AUTHORIZATION_REQUEST_RECEIVED";
    case 15:
        return "__EVENT_USER_ADD_YOU";
    case 16:
        return "__EVENT_ME_NICK_CHANGED";
    case 17:
        return "__EVENT_ME_GROUP_ADDED";
    case 18:
        return "__EVENT_ME_INCOMING_FTR_RECEIVED";
    case 19:
        return "__EVENT_ME_FILE_PART_RECEIVED";
    case 20:
        return "__EVENT_SENDING_FILE_ACCEPTED";
    case 21:
        return "__EVENT_SENDING_FILE_REJECTED";
    case 22:
        return "__EVENT_FILE_SENDING_SUCCSESSFULL";
    case 23:
        return "__EVENT_FILE_SENDING_FAILED";
    case 24:
        return "__EVENT_FILE_RECEIVING_SUCCSESSFULL";
    case 25:
        return "__EVENT_FILE_RECEIVING_FAILED";
    case 26:
        return "__EVENT_FILE_PART_SENT";
    case 27:
        return "__EVENT_CONNECTION_FAILED_TALERT";
    case 28:
        return "__EVENT_USER_ADDED_TO_IGNORE_LIST";
    case 29:
        return "__EVENT_USER_REMOVED_FROM_IGNORE_LIST";
    case 30:
        return "__EVENT_USER_ADDED_TO_VISIBLE_LIST";
    case 31:
        return "__EVENT_USER_REMOVED_FROM_VISIBLE_LIST";
    case 32:
        return "__EVENT_ADD_GROUP_TO_CONTACT_LIST";
    case 54:
        return "__EVENT_USER_FOUND__";
    default:
        return nullptr;
    }
}

// The number a failure event is reported under; 0 for every other event.
int canonicalFailure(int type) {
    switch (type) {
    case 36:
    case 43:
    case 45:
    case 46:
    case 53:
    case 55:
    case 60:
        return 55;
    case 47:
    case 48:
    case 56:
        return 56;
    case 49:
    case 57:
        return 57;
    case 58:
        return 58;
    case 33:
        return 33;
    default:
        return 0;
    }
}

// The record's first text: a message's or log line's text, a contact's nick.
std::string firstText(const CEventElement& element) {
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
    if (!listener)
        return;
    DispatchScope scope(*this);
    const int type = element.getEventType();
    if (type < 1 || type > 60)
        return;
    switch (type) {
    case 1:
        listener->logText(masked(firstText(element)));
        return;
    case 7:
        listener->logError(masked(firstText(element)));
        return;
    case 9:
        log("__EVENT_AUTHORIZATION_FAILED");
        break;
    default:
        if (const int canonical = canonicalFailure(type)) {
            failure(element, canonical);
            return;
        }
        if (const char* name = eventName(type))
            log(std::string(kPrefix) + name);
        else
            return; // 13, 14, 34, 35, 37 to 42, 44, 50 to 52, 59
        break;
    }
    dispatch(element);
}

void CTransportManager::dispatch(CEventElement& element) {
    // A host callback may call back in and end the library: read the listener afresh each step.
    const int id = element.getNetworkId();
    auto* contact = dynamic_cast<CContactElement*>(&element);
    switch (element.getEventType()) {
    case 2:
        if (listener && contact)
            listener->meContactAdded(CContactElement(*contact));
        break;
    case 3:
        if (listener && contact)
            listener->meContactRemoved(*contact);
        break;
    case 4:
        if (auto* message = dynamic_cast<CMessageElement*>(&element)) {
            resolveSender(*message);
            if (listener)
                listener->meMessageReceived(*message);
        }
        break;
    case 5:
        if (listener && contact) {
            listener->meStatusChanged(*contact);
            if (contact->getStatus() == 0)
                removeOrbiUser(*contact);
        }
        break;
    case 6:
        dropOrbiUsersOfNetwork(id);
        if (listener)
            listener->meConnectionFailed(element);
        break;
    case 8:
        if (validId(id))
            transportState[static_cast<size_t>(id)] = 1;
        if (listener)
            listener->meConnected(element);
        break;
    case 9:
        if (listener)
            listener->meAuthorizationFailed(element);
        break;
    case 11:
        if (listener)
            listener->meDisconnected(element);
        dropOrbiUsersOfNetwork(id);
        break;
    case 12:
        if (listener && contact)
            listener->meAuthorizationRequest(*contact);
        break;
    case 16:
        if (listener && contact)
            listener->meNickChanged(*contact);
        break;
    case 27:
        dropOrbiUsersOfNetwork(id);
        if (listener)
            listener->meConnectionGaveUp(element);
        break;
    case 28:
        if (listener && contact)
            listener->meUserAddedToIgnorList(*contact);
        break;
    case 29:
        if (listener && contact)
            listener->meUserRemovedFromIgnorList(*contact);
        break;
    case 32:
        if (listener && contact)
            listener->meGroupAdded(*contact);
        break;
    default:
        // 10, 15, 17 to 26, 30, 31, 54: the log line was all.
        break;
    }
}

void CTransportManager::failure(CEventElement& element, int canonical) {
    log(firstText(element));
    element.setEventType(canonical);
    if (listener)
        listener->meErr(element);
}

void CTransportManager::resolveSender(CMessageElement& message) {
    CContactElement& sender = message.getContact();
    const std::string id = sender.getContactId();
    if (const CContactElement* stored = getContactList(message.getNetworkId()).PLookup(id)) {
        message.setContact(CContactElement(*stored));
    } else {
        sender.setNick(id);
    }
}
