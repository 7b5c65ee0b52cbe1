#pragma once
// Base of every record a transport hands to the event dispatch: which network it comes from and
// which event it reports.

#include "TrelinkEventType.h"

class CEventElement {
public:
    explicit CEventElement(int networkId);
    CEventElement(int networkId, TrelinkEvent eventType);
    CEventElement(const CEventElement&) = default;
    CEventElement& operator=(const CEventElement&) = default;
    virtual ~CEventElement();

    // Forgets the record's data before it is reused; the base has none.
    virtual void Clear();

    void setNetworkId(int networkId) { networkId_ = networkId; }
    int getNetworkId() const { return networkId_; }
    void setEventType(TrelinkEvent eventType) { eventType_ = eventType; }
    TrelinkEvent getEventType() const { return eventType_; }
    bool is(TrelinkEvent eventType) const { return eventType_ == eventType; }

private:
    int networkId_ = 0;
    TrelinkEvent eventType_ = TrelinkEvent::None;
};
