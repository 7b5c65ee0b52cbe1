#pragma once
// Base of every record a transport hands to the event dispatch: which network it comes from and
// which event it reports.

#include "TrelinkEventType.h"

class CEventElement {
public:
    explicit CEventElement(int networkId);
    CEventElement(int networkId, int eventType);
    CEventElement(const CEventElement&) = default;
    CEventElement& operator=(const CEventElement&) = default;
    virtual ~CEventElement();

    // Forgets the record's data before it is reused; the base has none.
    virtual void Clear();

    void setNetworkId(int networkId) { networkId_ = networkId; }
    int getNetworkId() const { return networkId_; }
    void setEventType(int eventType) { eventType_ = eventType; }
    void setEventType(TrelinkEvent eventType) { eventType_ = toInt(eventType); }
    int getEventType() const { return eventType_; }
    bool is(TrelinkEvent eventType) const { return eventType_ == toInt(eventType); }

private:
    int networkId_ = 0;
    int eventType_ = 0;
};
