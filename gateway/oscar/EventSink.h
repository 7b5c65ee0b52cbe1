#pragma once
// Where the OSCAR connection reports: the transport manager implements it.
#include "EventElement.h"

#include <string>

class IEventSink {
public:
    virtual ~IEventSink() = default;

    // Every event of the connection, log entries (1, 7) included. The element stays the caller's;
    // the sink copies what it keeps.
    virtual void meEventReceived(CEventElement& element) = 0;
    // A log entry through the sink's own log element.
    virtual void PrintLog(const std::string& text) = 0;
};
