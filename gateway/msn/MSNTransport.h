/*
 * Adapts CMSNMain to the manager's CNetworkInterface. Nearly every override forwards straight to
 * the one main object, which holds all of the transport's state. The exceptions are disconnected
 * and the three file calls: they do nothing, so file requests on this network are dropped without
 * any event. Transports are built through maker. Its closure keeps its own copy of the route and
 * hands it to every transport it creates.
 */
#pragma once
// The MSN transport behind the manager's network interface, and the maker the library's factory
// holds for network id 1.
#include "HttpsRoute.h"
#include "MSNMain.h"
#include "NetworkInterface.h"
#include "TransportFactory.h"

class CMSNTransport : public CNetworkInterface {
public:
    // When passportRoute has neither a CA nor a connect target, setPassportRoute is never called
    // on the main.
    CMSNTransport(CTransportManager& manager, const CTransportSettings& settings,
                  const CHttpsRoute& passportRoute);

    // The maker of MSN transports whose Passport requests follow the route (empty: the system's).
    static CTransportFactory::Maker maker(CHttpsRoute passportRoute = {});

    void start() override { main.go(); }
    void changeStatus(int status) override { main.changeStatus(status); }
    void sendMessage(CMessageElement& message) override { main.sendMessage(message); }
    void authorizationAnswer(CContactElement& contact) override { main.authorizationAnswer(contact); }
    void sendAuthorizationRequest(CContactElement& contact) override {
        main.sendAuthorizationRequest(contact);
    }
    void addUser(CContactElement& contact) override { main.addUser(contact); }
    void removeUser(CContactElement& contact) override { main.removeUser(contact); }
    void changeNick(CContactElement& contact) override { main.changeNick(contact); }
    void addGroup(CContactElement& contact) override { main.addGroup(contact); }
    int getState() override { return main.getState(); }
    bool signOnComplete() const override { return main.signOnComplete(); }
    LinkFailure linkFailure() const override { return main.linkFailure(); }
    LinkTraffic traffic() const override { return main.traffic(); }
    // The connections report their end themselves.
    void disconnected(int) override {}
    void addUserToIgnorList(CContactElement& contact) override { main.addUserToIgnorList(contact); }
    void removeUserFromIgnorList(CContactElement& contact) override { main.removeUserFromIgnorList(contact); }
    // The interface's sendKeepAlive maps to the main's SendKeepAlive; only the capitalisation
    // differs.
    void sendKeepAlive() override { main.SendKeepAlive(); }
    void getGroups(CContactArray& groups) override { main.getGroups(groups); }
    // MSN carries no files.
    void sendFile(CFileTransferElement&) override {}
    void acceptFile(CFileTransferElement&) override {}
    void rejectFile(CFileTransferElement&) override {}
    void setOption(int value) override { main.setOption(value); }
    // Passed on like the other calls; this wrapper keeps no state of its own about whether the
    // transport has retired.
    void retire() override { main.retire(); }

private:
    // The transport's only member, built in the constructor from the manager and settings, and
    // destroyed with the wrapper.
    CMSNMain main;
};
