#pragma once
// The MSN transport (network id 1): owns the dispatch and notification connections and the
// conversations, turns the manager's operations into notification-server commands, opens
// switchboards for calls and answers, and tells the manager why the transport ended.
#include "ContactArray.h"
#include "ContactElement.h"
#include "HttpsRoute.h"
#include "LinkFailure.h"
#include "LinkTraffic.h"
#include "LogElement.h"
#include "MessageElement.h"
#include "TransportSettings.h"
#include "UserForChat.h"

#include <memory>
#include <string>
#include <vector>

class CMSNDispatchServer;
class CMSNNotificationServer;
class CMSNSwitchboardServer;
class CTransportManager;

class CMSNMain {
public:
    // Reasons getState returns.
    static constexpr int kRunning = 0;
    static constexpr int kReconnect = 1;
    static constexpr int kSignedInElsewhere = 2;
    static constexpr int kAuthFailed = 3;

    CMSNMain(CTransportManager& manager, const CTransportSettings& settings);
    ~CMSNMain();
    CMSNMain(const CMSNMain&) = delete;
    CMSNMain& operator=(const CMSNMain&) = delete;

    // Where the Passport requests are pointed (tests).
    void setPassportRoute(const CHttpsRoute& route);
    void go();
    // Good-bye on every open switchboard; then no socket or worker of the transport reaches it.
    void retire();

    void changeStatus(int status);
    void sendMessage(const CMessageElement& message);
    void sendIM2IMMessage(const CContactElement& contact, const std::string& text);
    void addUser(const CContactElement& contact);
    void removeUser(const CContactElement& contact);
    void authorizationAnswer(const CContactElement& contact);
    void sendAuthorizationRequest(const CContactElement& contact);
    void changeNick(const CContactElement& contact);
    void addGroup(const CContactElement& group);
    void addUserToIgnorList(const CContactElement& contact);
    void removeUserFromIgnorList(const CContactElement& contact);
    int getState() const { return firstReason; }
    // Why the connection that ended the transport failed, as its socket said.
    LinkFailure linkFailure() const { return firstFailure; }
    // The server has answered the last step of the sign-on: the own status, or the lists when the
    // own status is offline.
    bool signOnComplete() const;
    // The notification connection and every open switchboard taken together: a text rides a
    // switchboard, while the notification connection shows the link still carries.
    LinkTraffic traffic() const;
    void getGroups(CContactArray& groups) const;
    void setOption(int value) { option = value; }
    void SendKeepAlive();

    // ---- what the connections report ----
    void OpenSwitchboardForCall(const CTransportSettings& settings, int requestId);
    void OpenSwitchboardForAnswer(const CTransportSettings& settings, const CContactElement& caller,
                                  const std::string& sessionId);
    void switchboardRefused(int requestId);
    void switchboardConnected(CMSNSwitchboardServer& switchboard);
    void inviteContact(CMSNSwitchboardServer& switchboard);
    // The contact is in the session (it joined our call, or we answered its): what waits goes out.
    void contactJoined(CMSNSwitchboardServer& switchboard);
    // The server has answered a text, which makes room for one that waits.
    void textAnswered(CMSNSwitchboardServer& switchboard);
    // The session or its connection ended: what its conversation still holds fails.
    void switchboardEnded(CMSNSwitchboardServer& switchboard);
    void loginCompleted();
    void OnConnectionFailed(int reason, LinkFailure failure = LinkFailure::Other);

    const std::vector<CUserForChat>& chats() const { return UsersForChatArr; }

private:
    int findChatByContact(const std::string& id) const;
    int findChatBySwitchboard(const CMSNSwitchboardServer& switchboard) const;
    int findChatByRequest(int requestId) const;
    // Writes what the conversation holds to its switchboard, oldest first, while the switchboard
    // has room; each is told at the server's answer or fails with the session.
    void SendMessageOnly(size_t index);
    void sendWaiting(const CMSNSwitchboardServer& switchboard);
    void failQueue(CUserForChat& chat);
    void requestSwitchboard(CUserForChat& chat);
    void log(const std::string& text, TrelinkEvent type = TrelinkEvent::Log);

    CTransportManager& manager;
    std::unique_ptr<CTransportSettings> settings;
    CContactElement contact;
    CLogElement logElement;
    std::unique_ptr<CMSNNotificationServer> notificationServer;
    std::unique_ptr<CMSNDispatchServer> dispatchServer;
    std::vector<CUserForChat> UsersForChatArr;
    int firstReason = kRunning;
    LinkFailure firstFailure = LinkFailure::Other;
    int option = 0;
};
