#pragma once
// What the event window calls on a socket or on the HTTPS worker's request object.
#include <cstdint>

class CWindowEventSink {
public:
    virtual ~CWindowEventSink() = default;
    // The bytes belong to the caller and are valid during the call only.
    virtual void OnReceive(const uint8_t* bytes, int length) = 0;
    virtual void OnConnect() = 0;
    virtual void OnClose() = 0;
    virtual void OnConnectError(int code) = 0;
};
