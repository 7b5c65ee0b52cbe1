#pragma once
// What the Yahoo transport's objects report to: the transport manager in the library, a recorder
// in tests.
#include "EventElement.h"
#include "MessageElement.h"

#include <string>

class IYahooOwner {
public:
    virtual ~IYahooOwner() = default;

    // Every event of the transport, log entries included. The element stays the caller's.
    virtual void meEventReceived(CEventElement& element) = 0;
    // The connection recorded why it ended; the owner reads the reason through getState.
    virtual void networkDisconnected() = 0;
    // The whole buddy list is in: the sign-on is complete.
    virtual void signOnCompleted(int /*networkId*/) {}
    // A message the owner gave was written to the connection, or not.
    virtual void messageOutcome(const CMessageElement& /*message*/, bool /*written*/) {}
};
