#pragma once
// Where a transport reports and what it asks of its owner: the transport manager implements it,
// tests record through it.
#include "ContactElement.h"
#include "EventElement.h"

#include <string>

class IEventSink {
public:
    virtual ~IEventSink() = default;

    // Every event of the transport, log entries (1, 7) included. The element stays the caller's;
    // the sink copies what it keeps.
    virtual void meEventReceived(CEventElement& element) = 0;
    // A log entry through the sink's own log element.
    virtual void PrintLog(const std::string& text) = 0;
    // The stored contact of that network's contact store, for changes in place; null when none.
    virtual CContactElement* findContact(int networkId, const std::string& contactId) = 0;
    // Records a contact as a user of a client of our own kind.
    virtual void addOrbiUser(const CContactElement& contact) = 0;
};
