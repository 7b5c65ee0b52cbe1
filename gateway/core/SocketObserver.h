#pragma once
// What a user of a socket engine implements. All three are called on the library's thread.
#include <cstdint>

class CSocketObserver {
public:
    virtual ~CSocketObserver() = default;
    // The connection ended or was never made: 2 when the peer closed it in order, 4 for any other
    // failure (0 only from the HTTPS worker, for the end of its request).
    virtual void ConnectionFailed(int code) = 0;
    virtual void MeConnected() = 0;
    // One received byte; called once per byte, in the order the bytes arrived.
    virtual void meByteReceived(uint8_t byte) = 0;
};
