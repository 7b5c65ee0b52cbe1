#pragma once
// A small TCP client connection: connects to a host and port, writes descriptors, and passes the
// connection's state and its received bytes to two sinks.
#include "BaseClass.h"
#include "Descriptors.h"
#include "SocketObserver.h"

#include <memory>
#include <string>
#include <vector>

class CSocketEngine;

class IOrbiStatusSink {
public:
    virtual ~IOrbiStatusSink() = default;
    virtual void connected() = 0;
    virtual void connectionLost() = 0;
};

class IOrbiDataSink {
public:
    virtual ~IOrbiDataSink() = default;
    virtual void byteReceived(uint8_t byte) = 0;
};

class COrbiServerConnection : public CSocketObserver, public virtual CBaseClass {
public:
    static constexpr int kDefaultPort = 80;
    static constexpr size_t kHostSize = 255;

    // No host is built in: set one before connecting.
    COrbiServerConnection(IOrbiStatusSink& status, IOrbiDataSink& data, IEventSink* logSink = nullptr);
    COrbiServerConnection(std::u16string host, uint32_t port, IOrbiStatusSink& status, IOrbiDataSink& data,
                          IEventSink* logSink = nullptr);
    ~COrbiServerConnection() override;
    COrbiServerConnection(const COrbiServerConnection&) = delete;
    COrbiServerConnection& operator=(const COrbiServerConnection&) = delete;

    void setHost(const std::u16string& host);
    void setPort(uint32_t port) { port_ = port; }
    bool isClosed() const { return closed; }

    // False, with a log line, when there is no host to connect to.
    bool connect();
    void disconnect();
    void write(const TDesC8& data);

    void ConnectionFailed(int code) override;
    void MeConnected() override;
    void meByteReceived(uint8_t byte) override;
    // A socket error while active ends the connection as a failure does.
    void socketError(int, int);

private:
    void fail();

    std::unique_ptr<CSocketEngine> engine;
    std::vector<std::unique_ptr<CSocketEngine>> retiredEngines;
    bool closed = true;
    bool active = false;
    bool connecting = false;
    bool failed = false;
    IOrbiDataSink& dataSink;
    IOrbiStatusSink& statusSink;
    std::u16string host;
    uint32_t port_ = kDefaultPort;
};
