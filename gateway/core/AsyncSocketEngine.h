#pragma once
// The socket engine the protocol objects hold: one CEngineSocket and the server it connects to.
// The observer may free the engine from inside any of its calls.
#include "Descriptors.h"
#include "SocketEngine.h"
#include "StallWatch.h"

#include <memory>

class CEngineSocket;

class CAsyncSocketEngine final : public CSocketEngine {
public:
    explicit CAsyncSocketEngine(CSocketObserver& observer);
    ~CAsyncSocketEngine() override;

    int SetServer(const TDesC8& name, int port, int unused = 0) override;
    bool Connect() override;
    void Disconnect() override;
    int Write(const TDesC8& data) override;
    void SetPort(int port) override { this->port = port; }
    void SetServerName(const TDesC8& name) override { serverName.Copy(name); }
    void SetFlag() override { flag = 1; }
    bool IsConnected() const override { return state == kConnected; }
    LinkFailure failure() const override { return lastFailure; }
    void awaitAnswer(AwaitedAnswer what) override;
    LinkTraffic traffic() const override { return stallWatch.traffic(); }

    // For the engine's socket.
    CSocketObserver& getObserver() const { return *observer; }
    void setConnected() { state = kConnected; }
    // Disconnects, then ConnectionFailed: 2 for code 0 (the peer closed, failure Closed), else 4,
    // the failure read from the socket's last error.
    void errorNotification(int code);
    // After a received block was handed on: whether a unit of the protocol was finished in it and
    // whether one is open at its end.
    void received(bool unitFinished, bool unitOpen) { stallWatch.received(unitFinished, unitOpen); }
    // Expires when the engine is freed, so a delivery loop can stop in time.
    std::weak_ptr<const char> lifeToken() const { return alive; }

private:
    static constexpr int kConnected = 2;

    void fail(int code, LinkFailure why);

    CSocketObserver* observer;
    int flag = 0;
    std::unique_ptr<CEngineSocket> socket;
    int state = 0;
    int port = 0;
    TFixedBuf8<128> serverName;
    LinkFailure lastFailure = LinkFailure::Other;
    CStallWatch stallWatch;
    std::shared_ptr<const char> alive = std::make_shared<const char>('\0');
};
