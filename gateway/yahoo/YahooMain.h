#pragma once
// The transport object of the Yahoo account (network id 3): the YMSG connection plus the session
// on it (login with VERIFY, AUTH and AUTHRESP, the buddy list, presence, messages both ways,
// buddy changes, refusals, the own status and keep-alives), driven through the network interface.
#include "ContactArray.h"
#include "NetworkInterface.h"
#include "YahooNetwork.h"

#include <memory>
#include <string>
#include <unordered_map>

class CTransportManager;

class CYahooMain : public CYahooNetwork, public CNetworkInterface {
public:
    static constexpr int kGroupNameLimit = 50;
    static constexpr int kBuddyNameLimit = 80;
    // Room of a message packet's body.
    static constexpr int kMessageBodyLimit = 1830;
    static constexpr const char* kClientVersion = "5, 6, 0, 1347";
    static constexpr const char* kRefusalText = "Thanks, but no thanks.";

    // In the library: the manager is the owner. The settings are copied.
    CYahooMain(CTransportManager& manager, const CTransportSettings& settings, int value = 0);
    // For tests: any owner.
    CYahooMain(IYahooOwner& owner, const CTransportSettings& settings);
    ~CYahooMain() override;
    CYahooMain(const CYahooMain&) = delete;
    CYahooMain& operator=(const CYahooMain&) = delete;

    void go() { connect(); }

    // ---- the network interface ----
    void start() override { go(); }
    void changeStatus(int status) override;
    void sendMessage(CMessageElement& message) override;
    void authorizationAnswer(CContactElement& contact) override;
    void sendAuthorizationRequest(CContactElement&) override {}
    void addUser(CContactElement& contact) override;
    void removeUser(CContactElement& contact) override;
    void changeNick(CContactElement&) override {}
    void addGroup(CContactElement&) override {}
    int getState() override { return disconnectionReason(); }
    // Until the last part of the first buddy list.
    bool signingOn() const override { return disconnectionReason() == 0 && !listComplete_; }
    // The connection reports for itself (CYahooNetwork::disconnected).
    void disconnected(int) override {}
    void addUserToIgnorList(CContactElement&) override {}
    void removeUserFromIgnorList(CContactElement&) override {}
    void sendKeepAlive() override;
    LinkFailure linkFailure() const override { return engineFailure(); }
    LinkTraffic traffic() const override { return engineTraffic(); }

    void getGroups(CContactArray& groups) override { groups = groups_; }
    void sendFile(CFileTransferElement&) override {}
    void acceptFile(CFileTransferElement&) override {}
    void rejectFile(CFileTransferElement&) override {}
    void setOption(int value) override { option_ = value; }
    void retire() override { cutOff(); }

    const CContactArray& contacts() const { return contacts_; }

    // Appends key, separator, value, separator.
    static void appendField(std::string& body, const std::string& key, const std::string& value);
    // Removes font, fade and escape formatting from a received text.
    static std::string stripFormatting(const std::string& text);
    // The contact status of a Yahoo status number (99 decided by key 47: "0", "1", else unchanged).
    static int contactStatus(uint32_t yahooStatus, const std::string& custom, bool hasCustom, int current);

protected:
    void onConnected() override { sendVerify(); }
    void onPacket() override;

private:
    void sendVerify();
    void sendAuth();
    void sendAuthResponse(const std::string& challenge);
    void loginFailed(const Answers& why);

    void receiveLoginRequestAnswer();
    void receiveAuthResponse();
    void receiveContactList();
    void readContactList();
    void receiveStatus();
    void receiveLogOff();
    void receiveIdle();
    void receiveMessage();
    void receiveNewContact();
    void receiveAddUser();
    void receiveRemoveUser();

    // The buddy list's group and id parts.
    void addListGroup();
    void addListBuddy();
    // The index of the buddy in the contacts, the id lower-cased in place; -1 when not stored.
    int findContact(std::string& id) const;
    // The buddy of the first key 7 field, removed from the fields; -1 when not stored, -2 when
    // there is no key 7. id receives the lower-cased id.
    int takeBuddy(std::string& id);
    void setBuddyStatus(int index, int status);
    // The contacts change only through these two, which keep the index by id.
    void storeContact(const CContactElement& contact);
    void dropContact(int index);
    void raise(CEventElement& element);

    std::string groupName_;
    std::string buddyName_;
    int listState_ = 1;
    CContactArray contacts_;
    // Lower-cased id to the index of its first entry in contacts_.
    std::unordered_map<std::string, int> contactIndex_;
    CContactArray groups_;
    bool back_ = false;
    bool firstList_ = false;
    // The last part of the first buddy list has come.
    bool listComplete_ = false;
    int option_ = 0;
};
