#pragma once
// What the reader asks of the transport object that owns it: the connection state, where to
// report that the connection ended, and the steps of the sign-on that are the object's.
#include <cstdint>

class CSocketEngine;

class IAIMNetworkLink {
public:
    virtual ~IAIMNetworkLink() = default;

    // 0 running; 1 connection lost; 2 ended by the server; 3 login refused.
    virtual int getState() = 0;
    // Records why the connection ended (one of the values above) and reports it on.
    virtual void disconnected(int reason) = 0;

    // The login server handed over: engine (owned by the reader) now carries the connection.
    virtual void bosEngineCreated(CSocketEngine* engine) { (void)engine; }
    // The contact list is in: send the configured status with the direct-connection data.
    virtual void applyStatusAtSignOn(int status) { (void)status; }
    // The sign-on is through: messages the host sent before may go now.
    virtual void signOnCompleted() {}
    // The server's answers about our messages (CAIMMessageProofs tells what each settles): an
    // error (4/01) for the request with that id, the answer (4/05) to an ICBM parameters request
    // with that id, the acknowledgement (4/0C) of the message with that cookie.
    virtual void messageRefused(uint32_t requestId, uint16_t code) {
        (void)requestId;
        (void)code;
    }
    virtual void icbmParamsAnswered(uint32_t requestId) { (void)requestId; }
    virtual void messageAcknowledged(uint64_t cookie) { (void)cookie; }
};
