#pragma once
// One conversation of the MSN transport: the contact, the messages waiting for the switchboard,
// and the switchboard once it is there.
#include "MSNSwitchboardServer.h"
#include "MessageElement.h"

#include <deque>
#include <memory>
#include <string>

struct CUserForChat {
    static constexpr size_t kContactIdSize = 100;

    std::string contactId;
    // Oldest first: waiting for the switchboard, or for room on it.
    std::deque<CMessageElement> queue;
    std::unique_ptr<CMSNSwitchboardServer> switchboard;
    // The transaction id of the switchboard request on its way; 0 while none was sent.
    int requestId = 0;

    bool pending() const { return !switchboard; }
    bool usable() const { return switchboard && switchboard->isJoined() && !switchboard->isEnded(); }
    bool finished() const { return switchboard && switchboard->isEnded(); }
};
