#pragma once
// The asynchronous socket a protocol object owns, bound to that object as its observer. Freeing
// the engine disconnects it without a callback.
#include "AwaitedAnswer.h"
#include "Descriptors.h"
#include "LinkFailure.h"
#include "LinkTraffic.h"
#include "SocketObserver.h"

#include <memory>

class CSocketEngine {
public:
    // A new engine for the observer (not owned); nothing is connected until Connect.
    static std::unique_ptr<CSocketEngine> create(CSocketObserver& observer);

    // SetPort, then SetServerName; returns 0. The third value is not used.
    virtual int SetServer(const TDesC8& name, int port, int unused = 0) = 0;
    // Creates the socket and starts connecting (a dotted address at once, a host name after an
    // asynchronous look-up). False only when no socket could be created; every later failure
    // reaches the observer as ConnectionFailed(4).
    virtual bool Connect() = 0;
    // Closes the socket without a callback.
    virtual void Disconnect() = 0;
    // Takes all the bytes: what the kernel does not take at once is sent as it makes room.
    // Returns the descriptor's length, or -1 after a send error (reported as ConnectionFailed(4)).
    virtual int Write(const TDesC8& data) = 0;
    virtual void SetPort(int port) = 0;
    // Kept when it fits 128 bytes, else the name stays as it was.
    virtual void SetServerName(const TDesC8& name) = 0;
    virtual void SetFlag() = 0;
    virtual bool IsConnected() const = 0;
    // Why the connection failed, as of the last ConnectionFailed; Other before one and after a new
    // Connect.
    virtual LinkFailure failure() const { return LinkFailure::Other; }
    // A request that the server answers has just been written: when, once it has left, nothing
    // arrives for a minute before a whole unit of the protocol, the connection ends as lost
    // (ConnectionFailed(4), failure Quiet), logged as what the request was for.
    virtual void awaitAnswer(AwaitedAnswer) {}
    // When bytes last came and went on the connection.
    virtual LinkTraffic traffic() const { return {}; }
    virtual ~CSocketEngine() = default;
};
