#pragma once
// The transport object of one ICQ (network id 0) or AIM (network id 2) account: owns the reader,
// the writer and the socket engines of the connection, maps the manager's operations to requests
// and tells the manager why the connection ended.
#include "AIMMessageProofs.h"
#include "AIMNetworkLink.h"
#include "ContactElement.h"
#include "LogElement.h"
#include "MessageElement.h"
#include "NetworkInterface.h"
#include "TransportSettings.h"

#include <cstdint>
#include <memory>
#include <string>

class CAIMDirectSenderList;
class CAIMReader;
class CIM2IMFTServer;
class CAIMWriter;
class CSocketEngine;
class CTransportManager;
class CUserInfoElement;

class CAIMNetwork : public CNetworkInterface, public IAIMNetworkLink {
public:
    // Reasons kept in disconnectReason.
    static constexpr int DISCONNECTION_STATUS_RUNNING = 0;
    static constexpr int DISCONNECTION_STATUS_DISCONNECT_AND_RECONECT = 1;
    static constexpr int DISCONNECTION_STATUS_DISCONNECT = 2;
    static constexpr int DISCONNECTION_STATUS_AUTHORIZATION_FAILED = 3;

    // Copies the settings; nothing is connected before go.
    CAIMNetwork(CTransportManager& manager, const CTransportSettings& settings, int value = 0);
    ~CAIMNetwork() override;
    CAIMNetwork(const CAIMNetwork&) = delete;
    CAIMNetwork& operator=(const CAIMNetwork&) = delete;

    // Opens the connection to the login server.
    void go();

    // ---- the network interface ----
    void start() override { go(); }
    void changeStatus(int status) override;
    void sendMessage(CMessageElement& message) override;
    void authorizationAnswer(CContactElement& contact) override;
    void sendAuthorizationRequest(CContactElement& contact) override;
    void addUser(CContactElement& contact) override;
    void removeUser(CContactElement& contact) override;
    void changeNick(CContactElement& contact) override;
    void addGroup(CContactElement& contact) override;
    int getState() override { return disconnectReason; }
    bool signingOn() const override { return disconnectReason == DISCONNECTION_STATUS_RUNNING && !signedOn_; }
    void signOnCompleted() override;
    void disconnected(int reason) override;
    void addUserToIgnorList(CContactElement&) override {}
    void removeUserFromIgnorList(CContactElement&) override {}
    void sendKeepAlive() override;
    LinkFailure linkFailure() const override;
    LinkTraffic traffic() const override;

    void getGroups(CContactArray& groups) override;
    void sendFile(CFileTransferElement& transfer) override;
    void acceptFile(CFileTransferElement& transfer) override;
    void rejectFile(CFileTransferElement& transfer) override;
    void setOption(int) override {}
    void retire() override;

    // ---- what the reader asks ----
    void bosEngineCreated(CSocketEngine* engine) override;
    void applyStatusAtSignOn(int status) override;
    void messageRefused(uint32_t requestId, uint16_t code) override;
    void icbmParamsAnswered(uint32_t requestId) override;
    void messageAcknowledged(uint64_t cookie) override;

    // White-pages searches (ICQ).
    void searchByNick(CContactElement& contact);
    void searchByEmail(CUserInfoElement& user);

private:
    bool bosReady() const;
    bool isIcq() const { return settings_->getNetworkId() == 0; }
    void log(const std::string& text, TrelinkEvent eventType = TrelinkEvent::Log);
    // Logs, as an error, that a request of a unit still to come was asked for and dropped.
    void notAvailableYet(const char* method);
    // Sends the channel-4 close when the current engine is connected.
    void closeConnection();

    CTransportManager& manager_;
    std::unique_ptr<CTransportSettings> settings_;
    std::unique_ptr<CContactElement> contact_;
    std::unique_ptr<CMessageElement> message_;
    std::unique_ptr<CLogElement> log_;
    // Handed on to the direct-sender list.
    int value_;

    std::unique_ptr<CAIMWriter> writer_;
    std::unique_ptr<CAIMReader> reader_;
    // The engine of the login server; once the reader has switched to the BOS server it is the
    // previous one and currentEngine_ is the reader's BOS engine.
    std::unique_ptr<CSocketEngine> loginEngine_;
    CSocketEngine* currentEngine_ = nullptr;

    // File transfer: made by go, freed before the writer they send through.
    std::unique_ptr<CIM2IMFTServer> fileTransferServer_;
    std::unique_ptr<CAIMDirectSenderList> directSenders_;

    // A message written to the socket may still sit in a buffer of a link gone quiet: it counts as
    // written once the server has shown it has it (CAIMMessageProofs).
    CAIMMessageProofs messageProofs_;
    // The ICBM parameters requests behind messages have ids of their own, apart from the
    // sign-on's (kIcbmParamsRequestId).
    static constexpr uint32_t kFirstProofRequestId = 0x7E000000;
    static constexpr uint32_t kLastProofRequestId = 0x7EFFFFFF;
    uint32_t nextProofRequestId_ = kFirstProofRequestId;
    uint32_t takeProofRequestId();

    int disconnectReason = DISCONNECTION_STATUS_RUNNING;
    bool signedOn_ = false;
    int currentStatus = -1;
};
