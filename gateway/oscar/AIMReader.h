#pragma once
// The receiving half of one ICQ or AIM connection: the socket observer of its engine. It rebuilds
// FLAP frames from the bytes of the login server and then of the BOS server, logs each one, and
// routes it by channel and by SNAC family and subtype; it turns socket failures into reports to
// its transport object.
#include "AIMPacket.h"
#include "ContactElement.h"
#include "LogElement.h"
#include "MessageElement.h"
#include "SocketObserver.h"
#include "TransportSettings.h"

#include <cstdint>
#include <string>

class CAIMWriter;
class CIM2IMFTServer;
class IAIMNetworkLink;
class CSocketEngine;
class IEventSink;

class CAIMReader : public CSocketObserver {
public:
    // Socket failure codes of the engine.
    static constexpr int kConnectionReset = 1;

    CAIMReader(const CTransportSettings& settings, CSocketEngine* engine, IEventSink& manager,
               IAIMNetworkLink* network);
    ~CAIMReader() override;
    CAIMReader(const CAIMReader&) = delete;
    CAIMReader& operator=(const CAIMReader&) = delete;

    // References, not owned.
    void setEngine(CSocketEngine* engine) { engine_ = engine; }
    void setStreamWriter(CAIMWriter* writer) { streamWriter = writer; }
    void setFileTransferServer(CIM2IMFTServer* server) { fileTransferServer_ = server; }

    bool isBosReady() const { return bosReady; }
    bool isRosterComplete() const { return rosterComplete; }

    // ---- socket observer ----
    void ConnectionFailed(int code) override;
    void MeConnected() override;
    void meByteReceived(uint8_t byte) override;

    // Routes the collected frame.
    void analyzeReceivedPacket();

    // OSCAR status word (its low 16 bits) to the transport's status number.
    static int mapServerStatus(uint32_t word);

private:
    struct SnacRoute;
    static const SnacRoute kSnacRoutes[];

    bool isHello() const;
    bool isIcq() const { return settings_.getNetworkId() == 0; }
    void logFrame();
    void routeSnac();
    void reportDisconnection();
    void log(const std::string& text, int eventType = 1);
    void notHandledYet(const char* method);

    // Sign-on answers to the server's SNACs of family 1.
    void serverReady();
    void familyListReceived();
    void rateInfoReceived();
    void messageOfTheDayReceived();
    // A contact-list reply, then the end of the sign-on once the list is complete.
    void rosterReplyReceived();

    // Handlers of the login, contact-list, presence, message and meta units.
    void analyzeAuthResult();
    void analyze0x17_0x07();
    void completeSignOn();
    void analyzeReceivedOnLineStatus();
    void analyzeReceivedOffLineStatus();
    void analyzeReceivedMessage();
    void analyzeReceivedRoster_D();
    void analyze0x13_0x0E();
    void authorizationRequestReceived();
    void userAddYou();
    void analyze0x15();

    CTransportSettings settings_;
    CSocketEngine* engine_;
    IEventSink& manager_;
    IAIMNetworkLink* network_;
    CAIMWriter* streamWriter = nullptr;
    CIM2IMFTServer* fileTransferServer_ = nullptr;
    CContactElement contact_;
    CMessageElement message_;
    CLogElement log_;
    CAIMPacket packet_;

    bool loginStarted = false;
    bool bosSignOnStarted = false;
    bool bosReady = false;
    bool rosterComplete = false;
};
