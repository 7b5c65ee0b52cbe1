#pragma once
// The one face through which the transport manager drives a transport: the sixteen operations of
// the network interface in their order, then the plain operations the manager also calls. The
// MSN transport, which has no such interface of its own, is reached through an adapter.
//
// What the manager relies on:
// - getState returns 0 until the transport records why its connection ended, then that reason
//   (1 lost, try again; 2 ended for good; 3 login refused) until the transport is deleted.
// - A transport that records a reason calls CTransportManager::networkDisconnected afterwards as
//   its protocol does (OSCAR and Yahoo for reasons 1 and 2, MSN for every reason).
// - A host's message given to sendMessage gets one word from the transport, written to a live
//   connection or failed (CTransportManager::messageOutcome). One it holds for later (a connection
//   still to open) it writes only while CTransportManager::messageOpen says so; what it still holds
//   when its connection ends or it is retired the manager fails.
// - The destructor closes the connections and raises nothing but log lines.
#include "ContactArray.h"
#include "ContactElement.h"
#include "FileTransferElement.h"
#include "LinkFailure.h"
#include "LinkTraffic.h"
#include "MessageElement.h"

class CNetworkInterface {
public:
    // The contact operations a transport may not carry yet; the host is told so at the call.
    enum class ContactOperation { AddUser, RemoveUser, ChangeNick, AuthorizationAnswer };

    virtual ~CNetworkInterface() = default;

    virtual void start() = 0;
    virtual void changeStatus(int status) = 0;
    virtual void sendMessage(CMessageElement& message) = 0;
    // The contact's event type says the answer: 13 grants, 14 refuses.
    virtual void authorizationAnswer(CContactElement& contact) = 0;
    virtual void sendAuthorizationRequest(CContactElement& contact) = 0;
    virtual void addUser(CContactElement& contact) = 0;
    virtual void removeUser(CContactElement& contact) = 0;
    virtual void changeNick(CContactElement& contact) = 0;
    virtual void addGroup(CContactElement& contact) = 0;
    virtual int getState() = 0;
    virtual void disconnected(int reason) = 0;
    virtual void addUserToIgnorList(CContactElement& contact) = 0;
    virtual void removeUserFromIgnorList(CContactElement& contact) = 0;
    virtual void spare1(int) {}
    virtual void spare2(int) {}
    virtual void sendKeepAlive() = 0;

    // A copy of the transport's group list.
    virtual void getGroups(CContactArray& groups) = 0;
    virtual void sendFile(CFileTransferElement& transfer) = 0;
    virtual void acceptFile(CFileTransferElement& transfer) = 0;
    virtual void rejectFile(CFileTransferElement& transfer) = 0;
    virtual void setOption(int value) = 0;
    virtual bool offers(ContactOperation) const { return true; }
    // True from the start until the sign-on has brought the contact list in, while the connection
    // runs; meanwhile the manager holds the host's messages (for a transport whose list comes
    // before its connected event there is no such time). The transport ends it with
    // CTransportManager::signOnCompleted.
    virtual bool signingOn() const { return false; }
    // True once the last step of the sign-on has been answered: the manager's sign-on deadline
    // runs until then, also past the connected event. By default the end of signingOn.
    virtual bool signOnComplete() const { return !signingOn(); }
    // Why the connection failed, when the transport's socket said so; read by the manager when
    // the transport reports a lost connection (getState 1).
    virtual LinkFailure linkFailure() const { return LinkFailure::Other; }
    // When bytes last came and went on the connection that carries the transport's messages: while
    // a slow link still carries, the manager does not fail a message it holds.
    virtual LinkTraffic traffic() const { return {}; }

    // The manager has let the transport go: from now on no socket notification or timer may reach
    // it. It is deleted on a later turn of the pump, never inside one of its own calls.
    virtual void retire() = 0;
};
