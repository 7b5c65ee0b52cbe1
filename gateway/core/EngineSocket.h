#pragma once
// The socket of a CAsyncSocketEngine: hands every notification on to the engine and its observer.
#include "MultyThreadSocket.h"

class CAsyncSocketEngine;

class CEngineSocket : public CMultyThreadSocket {
public:
    // Bound to the listener's event window from the start.
    explicit CEngineSocket(CAsyncSocketEngine& engine);

    void OnReceive(const uint8_t* bytes, int length) override;
    void OnConnect() override;
    void OnClose() override;
    void OnConnectError(int code) override;

    // Bytes written and not yet gone: those we queue and those the peer has not acknowledged.
    size_t queuedBytes() const;

private:
    CAsyncSocketEngine* engine;
};
