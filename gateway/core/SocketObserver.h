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
    // The front of a received block (length > 0): the count of bytes taken, at least one. An
    // observer that handles whole blocks takes up to the end of one unit of its protocol, so the
    // socket can stop between units when the observer went away; by default one byte.
    virtual int meBytesReceived(const uint8_t* bytes, int length) {
        (void)length;
        meByteReceived(bytes[0]);
        return 1;
    }
    // True while the observer holds the first bytes of a unit of its protocol (a frame, a line, a
    // packet) whose rest has not come. A unit left open too long ends the connection as lost.
    virtual bool meHoldsPartialUnit() const { return false; }
};
