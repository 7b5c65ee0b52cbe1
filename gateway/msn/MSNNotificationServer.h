#pragma once
// The connection to the MSN notification server: the login after the dispatch server's redirect
// (with the Passport step), the contact lists and groups, presence, the challenge, and the
// switchboard requests and invitations.
#include "ContactArray.h"
#include "HttpsRoute.h"
#include "MSNAuthSink.h"
#include "MSNConnection.h"
#include "MSNContactList.h"
#include "TransportSettings.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

class CMSNAuthMain;
class CMSNDispatchServer;
class CMSNMain;

class CMSNNotificationServer : public CMSNConnection, public IMSNAuthSink {
public:
    CMSNNotificationServer(CTransportManager& manager, const CTransportSettings& settings, CMSNMain& owner);
    ~CMSNNotificationServer() override;

    void setSettings(const CTransportSettings& newSettings);
    void setDispatchServer(CMSNDispatchServer* server) { dispatchServer = server; }
    void setPassportRoute(const CHttpsRoute& route);
    void connect();
    // Cuts off the sockets and the Passport worker.
    void retire();

    // Returns false when the line was not sent.
    bool transmit(std::string_view verb, std::string_view parameters, bool withId = true,
                  std::string_view secret = {});

    // The Passport login's reports.
    void sendTicket(const std::string& ticket) override;
    void OurAuthFaild() override;

    // ---- lists ----
    // What a list change was asked for: a refusal of it reaches the host as that failure.
    enum class ListChange { Other, AddContact, RemoveContact, ChangeNick };

    void addUser(const CContactElement& contact);
    void removeUser(const CContactElement& contact);
    void sendREM(std::string_view list, const CContactElement& contact,
                 ListChange change = ListChange::Other);
    // False when nothing was sent (the contact is on the list, or the line does not fit).
    bool sendADD(std::string_view list, const CContactElement& contact,
                 ListChange change = ListChange::Other);
    void sendADG(const CContactElement& group);
    void addUserToIgnorList(const CContactElement& contact);
    void removeUserFromIgnorList(const CContactElement& contact);
    void changeNick(const CContactElement& contact);
    void getGroups(CContactArray& out) const;

    // ---- presence and the rest ----
    void changeStatus(int status);
    // Asks for a switchboard; the transaction id of the request, or 0 when it cannot go yet.
    int sendXFR();
    void sendPNG();
    bool isLoggedIn() const { return loggedIn; }
    // The sign-on's last step has been answered (see completeLogin).
    bool isSignOnThrough() const { return signOnThrough; }

    void ConnectionFailed(int code) override;
    void MeConnected() override;
    void meByteReceived(uint8_t byte) override;
    bool meHoldsPartialUnit() const override {
        return skipRemaining > 0 || CMSNConnection::meHoldsPartialUnit();
    }

private:
    using List = CMSNContactList;

    void dispatchCommand();
    void analyzeVER();
    void analyzeCVR();
    // The reply to our own status change: the first one ends the sign-on.
    void analyzeCHG() { signOnThrough = loggedIn; }
    void analyzeUSR();
    void analyzeXFR();
    void analyzeSYN();
    void analyzeLSG();
    void analyzeLST();
    void analyzeCHL();
    void analyzeILN();
    void analyzeNLN();
    void analyzeFLN();
    void analyzeREM();
    void analyzeADD();
    void analyzeRNG();
    void analyzeADG();
    void analyzeOUT();
    void analyzeMSG();
    // A numeric reply: the end of a switchboard request or a list change when it answers one.
    void analyzeError();
    void listChangeRefused(ListChange change);

    void redirect();
    // Closes the connection ourselves and reports the reason once; later failures are not ours.
    void endConnection(int reason);
    void completeLogin();
    void raise(CEventElement& element, TrelinkEvent type);
    void raiseStatus(const std::string& id, const std::string& nick, int status);
    // A settings element for a switchboard at the address, with the cookie.
    std::optional<CTransportSettings> switchboardSettings(const std::string& address,
                                                          const std::string& cookie);

    List* listOf(std::string_view word);
    // Adds the entry; false when it was there or the list is full (logged once per list).
    bool addTo(List& list, std::string_view name, const CContactElement& entry);
    // The one log line of a list that has come to its limit.
    void noteFull(const List& list, std::string_view name);
    void noteListChange(int transactionId, ListChange change);
    std::string groupNameById(const std::string& groupId) const;
    CContactElement contactFrom(const std::string& id, const std::string& encodedNick) const;

    CMSNMain& owner;
    CTransportSettings settings;
    CMSNDispatchServer* dispatchServer = nullptr;
    std::unique_ptr<CMSNAuthMain> passport;

    List groups{[](const CContactElement& g) { return g.getGroupId(); }};
    List allowList{byId}, blockList{byId}, reverseList{byId}, forwardList{byId};
    std::unique_ptr<CContactElement> pendingNick;
    bool flPending = false, blPending = false, alPending = false, nickChanging = false;

    static std::string byId(const CContactElement& c) { return c.getContactId(); }

    bool signedInElsewhere = false;
    int redirects = 0;
    bool authFailed = false;
    bool loggedIn = false;
    bool signOnThrough = false;
    uint32_t listCount = 0;
    uint32_t lstCounter = 0;
    bool listCountKnown = false;
    // Bytes of a received payload still to skip.
    uint32_t skipRemaining = 0;
    // Transaction ids of switchboard requests still waiting for their reply.
    std::set<int> switchboardRequests;
    // Contacts asked off the block list whose allow-list add is still to come back.
    std::set<std::string> leavingBlockList;
    // List changes still waiting for their reply, by transaction id.
    std::map<int, ListChange> listRequests;
    // Lists whose refusals for want of room have been logged.
    std::set<const List*> fullListsLogged;
};
