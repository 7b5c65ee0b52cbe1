#pragma once
// The first connection of an MSN login: negotiates the protocol with the dispatch server and
// follows its redirect to a notification server, which it then starts.
#include "MSNConnection.h"

class CMSNMain;
class CMSNNotificationServer;
class CTransportSettings;

class CMSNDispatchServer : public CMSNConnection {
public:
    // The settings are the transport's copy; the redirect writes the notification server's
    // address into them.
    CMSNDispatchServer(CTransportManager& manager, CTransportSettings& settings, CMSNMain& owner);
    ~CMSNDispatchServer() override;

    void go();
    void setNotificationServer(CMSNNotificationServer* server) { notificationServer = server; }
    void disconnect();

    void transmit(std::string_view verb, std::string_view parameters, bool withId = true);

    void ConnectionFailed(int code) override;
    void MeConnected() override;
    void meByteReceived(uint8_t byte) override;

private:
    void dispatchCommand();
    void analyzeXFR();

    CTransportSettings& settings;
    CMSNMain& owner;
    CMSNNotificationServer* notificationServer = nullptr;
    bool handedOver = false;
};
