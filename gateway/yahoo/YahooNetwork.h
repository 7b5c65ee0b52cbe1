#pragma once
// The Yahoo transport's TCP connection: frames outgoing YMSG packets (a 20-byte header and a body
// of key/value fields), rebuilds incoming ones byte by byte, splits their bodies into fields and
// hands each packet to the session. It keeps the first reason the connection ended.
#include "Descriptors.h"
#include "SocketEngine.h"
#include "SocketObserver.h"
#include "TransportSettings.h"
#include "YahooAuth.h"
#include "YahooFieldList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CYahooNetwork : public CSocketObserver, public CYahooAuth {
public:
    static constexpr int DISCONNECTION_STATUS_RUNNING = 0;
    static constexpr int DISCONNECTION_STATUS_DISCONNECT_AND_RECONECT = 1;
    static constexpr int DISCONNECTION_STATUS_DISCONNECT = 2;
    static constexpr int DISCONNECTION_STATUS_AUTHORIZATION_FAILED = 3;

    static constexpr int kHeaderLength = 20;
    // Body bytes kept of one packet; a longer body is counted through and dropped.
    static constexpr int kBodyLimit = 2047;
    static constexpr int kPacketLimit = 3000;
    static constexpr uint16_t kVersion = 0x000B;

    using EngineFactory = std::function<std::unique_ptr<CSocketEngine>(CSocketObserver&)>;

    struct Header {
        TFixedBuf8<4> signature;
        uint8_t version = 0;
        uint16_t bodyLength = 0;
        uint8_t service = 0;
        uint32_t status = 0;
        uint32_t sessionId = 0;
    };

    // The settings are copied.
    explicit CYahooNetwork(const CTransportSettings& settings);
    ~CYahooNetwork() override;

    // Engines are made with CSocketEngine::create unless a test gives another maker.
    void setEngineFactory(EngineFactory factory) { engineFactory_ = std::move(factory); }

    void connect();
    void disconnect();
    // shownInLog: what the log writes for the body, where the body holds a secret. True when the
    // connection's socket took the packet.
    bool sendPacket(const TDesC8& body, int service, uint32_t status, const TDesC8* shownInLog = nullptr);
    bool sendPacket(const std::string& body, int service, uint32_t status);
    // Keeps the first reason; tells the owner unless the login was refused.
    void disconnected(int reason);
    int disconnectionReason() const { return reason_; }
    // Why the connection failed, as the socket said.
    LinkFailure engineFailure() const { return engine_ ? engine_->failure() : LinkFailure::Other; }
    // When bytes last came and went on the connection.
    LinkTraffic engineTraffic() const { return engine_ ? engine_->traffic() : LinkTraffic{}; }
    // A packet that the server answers has just been sent: no whole packet within a minute ends
    // the connection as gone quiet.
    void awaitAnswer(AwaitedAnswer what) {
        if (engine_ && !notConnected_) {
            engine_->awaitAnswer(what);
        }
    }
    // The transport was let go: bytes and failures that still arrive are ignored, and the engine
    // is freed (also safe inside its own calls).
    void cutOff();
    bool isCutOff() const { return cutOff_; }

    // ---- socket observer ----
    void ConnectionFailed(int code) override;
    void MeConnected() override;
    void meByteReceived(uint8_t byte) override;
    bool meHoldsPartialUnit() const override { return headerCount_ > 0 || !expectingHeader_; }

    const Header& header() const { return header_; }
    CYahooFieldList& fields() { return fields_; }
    const CTransportSettings& settings() const { return settings_; }
    bool isConnected() const { return !notConnected_; }
    void setSessionId(uint32_t id) { sessionId_ = id; }
    uint32_t sessionId() const { return sessionId_; }

    // The header's session id for a service.
    uint32_t sessionIdFor(int service) const;
    // Splits a body into the field list.
    void splitFields(const TDesC8& body);

protected:
    virtual void onConnected() = 0;
    virtual void onPacket() = 0;

private:
    void parseHeader();
    void packetDone();
    // Reported as a lost connection, and the socket closed.
    void endAsLost();

    CTransportSettings settings_;
    EngineFactory engineFactory_;
    std::vector<std::unique_ptr<CSocketEngine>> retiredEngines_;
    std::unique_ptr<CSocketEngine> engine_;
    bool notConnected_ = true;
    bool active_ = false;
    bool cutOff_ = false;
    // A packet came without its mark: nothing more of this stream is read.
    bool outOfStep_ = false;
    bool expectingHeader_ = true;
    int headerCount_ = 0;
    int bodyCount_ = 0;
    TFixedBuf8<kHeaderLength> headerBuffer_;
    TFixedBuf8<kBodyLimit + 1> body_;
    Header header_;
    CYahooFieldList fields_;
    int reason_ = DISCONNECTION_STATUS_RUNNING;
    uint32_t sessionId_ = 0;
};
