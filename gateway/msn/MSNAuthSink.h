#pragma once
// What the Passport login reports to the notification-server connection that owns it.
#include <string>

class IMSNAuthSink {
public:
    virtual ~IMSNAuthSink() = default;
    // The login's ticket, to be sent back to the notification server.
    virtual void sendTicket(const std::string& ticket) = 0;
    // The login failed; no ticket will come.
    virtual void OurAuthFaild() = 0;
};
