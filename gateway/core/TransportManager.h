#pragma once
// Owns the four transports and their settings, routes the host's operations to them, turns their
// events into host calls (meEventReceived) and, on its timer, restarts lost transports and paces
// their keep-alives.
//
// Everything runs on the thread that made it. Calls nest: a transport raises events while a
// manager operation that called it still runs, and a host callback may call back in, even to stop
// the transport that is raising. A stopped transport is therefore only retired at once (cut off
// and out of every field) and deleted on a later turn of the event loop, never while an event is
// on its way to the host (a callback may pump the loop while the transport's code is below it).
#include "../include/trelink.h"
#include "ContactElement.h"
#include "ContactMap.h"
#include "FileTransferElement.h"
#include "IEventSink.h"
#include "LogElement.h"
#include "MessageElement.h"
#include "MessageOutcomes.h"
#include "NetworkInterface.h"
#include "ObservedTickTimer.h"
#include "SignOnQueue.h"
#include "TickTimerObserver.h"
#include "TransportFactory.h"
#include "TransportSettings.h"
#include "UserInfoElement.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class COrbiListener;

class CTransportManager : public CTickTimerObserver, public IEventSink {
public:
    static constexpr int kTransportCount = kTrelinkNetworkCount;
    static constexpr uint32_t kCheckInterval = 2000;
    static constexpr uint32_t kNoticeInterval = 200;
    // A lost transport waits this long before its first restart, twice as long before each
    // further one, and never longer than the most; back to the first once a sign-on is through.
    static constexpr uint32_t kFirstRetryDelay = TRELINK_FIRST_RETRY_MS;
    static constexpr uint32_t kMostRetryDelay = TRELINK_MOST_RETRY_MS;
    // A start, or a restart, whose sign-on is not through ends as lost once nothing has arrived
    // for the limit since the later of its start and the last byte written leaving, while none
    // still leaves, and in any case at the most after its start: a server that accepts the
    // connection and never answers, or one that only trickles, would otherwise be waited on for
    // good. A slow link that still carries the sign-on is given the most.
    static constexpr uint32_t kSignOnLimit = TRELINK_SIGN_ON_LIMIT_MS;
    static constexpr uint32_t kSignOnMost = TRELINK_SIGN_ON_MOST_MS;

    CTransportManager(COrbiListener* listener, CTransportFactory factory);
    // Deletes each transport before its settings and before the elements it logs through.
    ~CTransportManager() override;
    CTransportManager(const CTransportManager&) = delete;
    CTransportManager& operator=(const CTransportManager&) = delete;

    // Host operations (their arguments are checked by the host interface).
    void startTransport(const CTransportSettings* settings);
    // True when the library carries a transport for the id.
    bool canStart(int networkId) const { return factory.canMake(networkId); }
    void stopTransport(int networkId, bool keepSettings);
    int getTransportState(int networkId) const;
    bool isTransportStarted(int networkId);
    // Whether the started transport carries the operation (false when none is started).
    bool transportOffers(int networkId, CNetworkInterface::ContactOperation operation);
    // Takes a host's message: its one outcome is told to the host later. contactAsNamed: the
    // contact as the host named it (the message's own contact when empty). While the transport
    // signs on, the message waits in the manager for the end of the sign-on; afterwards one to a
    // contact not on the list fails.
    void sendMessage(CMessageElement& message, const std::string& contactAsNamed = {});
    // A transport's word on a host's message it was given: written to a live connection, or
    // failed. Told once; a later word on the same message changes nothing.
    void messageOutcome(const CMessageElement& message, bool written);
    // A message the transport holds may still be written: its outcome is not known yet.
    bool messageOpen(const CMessageElement& message) const;
    // The started transport is still signing on: its contact list is not in yet.
    bool signingOn(int networkId);
    // A message sent now would find room to wait for the sign-on.
    bool roomToWait(int networkId) const;
    void changeStatus(int networkId, int status);
    void addUser(CContactElement& contact);
    void removeUser(CContactElement& contact);
    void authorizationAnswer(CContactElement& contact);
    void changeNick(CContactElement contact);
    void addUserToIgnorList(CContactElement& contact);
    void removeUserFromIgnorList(CContactElement& contact);
    void keepAlive(int value) { keepAliveSwitch = value; }

    // Operations no export reaches.
    void getGroups(int networkId, CContactArray& groups);
    void sendAuthorizationRequest(CContactElement& contact);
    void addGroup(CContactElement& contact);
    void sendFile(CFileTransferElement& transfer);
    void acceptFile(CFileTransferElement& transfer);
    void rejectFile(CFileTransferElement& transfer);
    void setOption(int value);
    bool setTransportState(int networkId, int state);
    CTransportManager& setListener(COrbiListener* newListener);
    // Returns the message a window would show ("" when none); sends nothing.
    std::string checkUserInfo(CUserInfoElement info);

    // The event sink of every transport.
    void meEventReceived(CEventElement& element) override;
    void PrintLog(const std::string& text) override;

    COrbiListener* getListener() const { return listener; }
    CContactMap& getContactList(int networkId);
    CContactElement* findContact(const std::string& contactId, int networkId);
    CContactElement* findContact(int networkId, const std::string& contactId) override {
        return findContact(contactId, networkId);
    }
    std::string getNetworkName(int networkId) const;

    void addOrbiUser(const CContactElement& contact) override;
    void removeOrbiUser(const CContactElement& contact);
    // Tells the host that every contact of the network it has as online is offline now.
    void reportContactsOffline(int networkId);
    bool isOrbiUser(const CContactElement& contact) const;
    void dropOrbiUsersOfNetwork(int networkId);

    // A transport's contact list is in: each message that waited (and has not run out of time) goes
    // out to its contact on the list, and one to a contact not on it fails, as at the call.
    void signOnCompleted(int networkId);

    // Supervision.
    void networkDisconnected();
    void TimerExpired() override;

    // The library is going away inside a call: stops the timer, retires every transport without an
    // event and forgets the listener, so nothing reaches the host any more.
    void shutdown();
    // Deletes the retired transports now (the event loop's next turn does it otherwise).
    void deleteRetired();
    // True while an event or a notice is on its way to the host.
    bool dispatching() const { return dispatchDepth > 0; }

    // The seconds counter of the keep-alive pace (shared by every manager of the process).
    static int secondsCounter();
    // Adds one expiry's 2 s; true (and back to 0) once a minute is full.
    static bool advanceSeconds();

private:
    struct Entry {
        std::unique_ptr<CNetworkInterface> network;
        std::unique_ptr<CTransportSettings> settings;
        // Of the current network object: the state its last notice reported (a notice that
        // reports it again changes nothing) and whether its login refusal reached the host.
        int noticedState = 0;
        bool refusalReported = false;
        // The restarts after losses: the wait before the next one and when it may start.
        uint32_t retryDelay = kFirstRetryDelay;
        uint64_t retryAt = 0;
        // The host's messages waiting for the sign-on of the current network object.
        CSignOnQueue waiting;
        // The current network object's sign-on while it runs (none once through or ended): when
        // it began, and when the link was last seen to move on any connection of the try. And
        // whether it ran out of time: then it is cut off already and counts as lost until its
        // restart.
        struct SignOnTry {
            uint64_t began;
            uint64_t moved;
        };
        std::optional<SignOnTry> signOn;
        bool signOnOverdue = false;
    };

    // Counts a call towards the host; when the outermost ends, the retired transports may go.
    class DispatchScope {
    public:
        explicit DispatchScope(CTransportManager& manager) : manager(manager) { ++manager.dispatchDepth; }
        ~DispatchScope() {
            if (--manager.dispatchDepth == 0 && !manager.retired.empty())
                manager.scheduleReap();
        }
        DispatchScope(const DispatchScope&) = delete;
        DispatchScope& operator=(const DispatchScope&) = delete;

    private:
        CTransportManager& manager;
    };

    Entry* entryOf(int networkId);
    CNetworkInterface* networkOf(int networkId);
    static bool validId(int networkId) { return networkId >= 0 && networkId < kTransportCount; }
    std::string logName(int networkId) const;
    void log(const std::string& text);
    void errorReport(int networkId, const std::string& a, const std::string& b, TrelinkEvent eventType);
    // cutOff: the object was cut off already (its sign-on ran out of time).
    void retire(std::unique_ptr<CNetworkInterface> network, bool cutOff = false);
    void scheduleReap();

    // Dispatch steps.
    void dispatch(CEventElement& element);
    void statusChanged(CContactElement& contact);
    void contactAdded(CContactElement& contact);
    bool isOwnLogin(int networkId, const std::string& contactId) const;
    // False when the network's refusal has reached the host already (it is told once).
    bool firstRefusal(int networkId);
    void failure(CEventElement& element, TrelinkEvent canonical);
    void resolveSender(CMessageElement& message);
    // The transport's connection ended or it was stopped: every message it was given and has not
    // written fails, those waiting for its sign-on too.
    void failWaiting(int networkId);

    // The network object's state as the supervision sees it: a sign-on out of time is lost.
    static int stateOf(const Entry& entry);
    // Whether the transport has signed on; ends its attempt as lost once it is out of time
    // (kSignOnLimit with nothing arriving, or kSignOnMost in all).
    void watchSignOn(int networkId);
    // The current network object's sign-on is through now, and was not before: the connected event
    // and the last step answered.
    bool signOnJustThrough(int networkId);
    // Ends the sign-on's deadline, brings the wait before a restart back to the first (a hello
    // alone does not, so a server quiet after every hello is tried with the growing wait) and
    // tells the host.
    void signedOn(int networkId);
    // Tells the host why the transport's connection failed, when its socket said so; false when
    // the host stopped the transport on hearing it.
    bool tellLinkFailure(int networkId);
    void superviseNetwork(int networkId);
    void raiseConnectionEvent(int networkId, TrelinkEvent type);
    // Brings the timer's deadline forward to the soonest restart that waits.
    void armForRetries();
    uint64_t now() const { return timer ? timer->TickCount() : 0; }

    // getState's reason for a connection lost that is tried again.
    static constexpr int kLostTryAgain = 1;

    std::array<int, kTransportCount> transportState{};
    int keepAliveSwitch = 0;
    // By network id: ICQ, MSN, AIM, Yahoo.
    std::array<Entry, kTransportCount> entries;
    CTransportFactory factory;
    COrbiListener* listener = nullptr;
    std::array<const char*, 5> names{"ICQ", "MSN", "AOL", "Yahoo", "UNKNOWN"};

    std::unique_ptr<CContactElement> eventContact;
    std::unique_ptr<CLogElement> eventLog;
    std::unique_ptr<CMessageElement> eventMessage;
    std::string errorText;
    std::vector<CContactElement> orbiUsers;
    // By network, the status the server last gave each contact (non-zero ones only). The host
    // has it for the contacts of the list; the others' is kept for when they are added.
    std::array<std::map<std::string, int>, kTransportCount> lastStatus;
    std::unique_ptr<CObservedTickTimer> timer;
    int keepAliveRound = 0;
    // The host's messages taken and not yet told.
    std::unique_ptr<CMessageOutcomes> outcomes;

    std::vector<std::unique_ptr<CNetworkInterface>> retired;
    bool reapScheduled = false;
    // Calls towards the host now running (they nest through callbacks).
    int dispatchDepth = 0;
    std::array<CContactMap*, kTransportCount> stores{};
    CContactMap noStore;
    std::shared_ptr<CTransportManager*> self;
};
