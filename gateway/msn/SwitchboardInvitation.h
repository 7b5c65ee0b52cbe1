#pragma once
// Who a switchboard session is with: its session id and the other party.
#include "ContactElement.h"

#include <memory>
#include <string>

struct CSwitchboardInvitation {
    // Servers send decimal session ids of about ten digits; the bound only keeps a hostile line
    // from being carried whole.
    static constexpr size_t kSessionIdSize = 64;

    std::string sessionId;
    std::unique_ptr<CContactElement> contact;

    void set(const CContactElement& who, const std::string& session) {
        contact = std::make_unique<CContactElement>(who);
        sessionId = session.substr(0, kSessionIdSize);
    }
};
