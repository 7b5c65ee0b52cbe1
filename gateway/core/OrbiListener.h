#pragma once
// The library's way out to its host: the host's callback table, the contact and group stores of
// each transport, the log (orbi.log), the hidden event window that every socket notification and
// worker reply goes through, and the process-wide map from socket handle to socket object.
#include "ContactMap.h"
#include "EventLoop.h"
#include "HostCallbackTable.h"
#include "LinkFailure.h"
#include "OrbiLogFile.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

class CContactElement;
class CEventElement;
class CLogElement;
class CMessageElement;
class CMultyThreadSocket;
class CWindowEventSink;

class COrbiListener {
public:
    // Becomes the current listener. The event window is made on the calling thread's loop; the
    // callback table (its first callbackCount slots) is kept only when that worked.
    COrbiListener(const HostCallbackTable* callbackTable, int logMode, int callbackCount = kHostCallbacks);
    ~COrbiListener();
    COrbiListener(const COrbiListener&) = delete;
    COrbiListener& operator=(const COrbiListener&) = delete;

    // The listener the event window writes its log entries through; null while there is none.
    static COrbiListener* current();

    int getLogMode() const { return logMode; }
    const HostCallbackTable* getCallbackTable() const { return callbackTable; }
    // The host hears each message's outcome (it gave messageOutcome).
    bool tellsOutcomes() const { return callbackTable && callbackTable->messageOutcome; }

    // One entry as it stands; nothing in log mode 0.
    void writeLog(std::string_view text);
    // A log line: in modes 2 and 3 the time stamp, then "log>" CR LF and the text.
    void logText(const CLogElement& element);
    void logText(std::string_view text);
    // Two entries: "\r\n ERROR: ", then the text.
    void logError(const CMessageElement& element);
    void logError(std::string_view text);
    // Local time as ctime gives it, cut to 19 characters, ":", the milliseconds, TAB.
    void timeStamp(std::string& out) const;

    bool createEventWindow();
    static win32::WindowHandle getEventWindow();

    // The socket map. A socket replaces an entry of the same handle; unregistering removes the
    // entry only while it is still that socket's.
    static void registerSocket(int handle, CMultyThreadSocket* socket);
    static void unregisterSocket(int handle, CMultyThreadSocket* socket);
    static CMultyThreadSocket* findSocket(int handle);
    static bool findSocketByLookup(uint32_t lookupHandle, CMultyThreadSocket*& socket);

    // Hands an event window message to the sink: data (lParam a CReceivedBlock*, freed here),
    // connected, error (lParam the code) or closed. A null sink gets nothing.
    static void dispatchToSink(uint32_t message, CWindowEventSink* sink, intptr_t lParam);

    // ---- contact and group stores, one per transport ----
    CContactMap& getICQContacts() { return icqContacts; }
    CContactMap& getMSNContacts() { return msnContacts; }
    CContactMap& getAIMContacts() { return aimContacts; }
    CContactMap& getYahooContacts() { return yahooContacts; }
    // Null for an id outside 0..3.
    CContactMap* contactsOf(int networkId);
    // A copy of the stored contact; false when it is not stored or the id is outside 0..3.
    bool findContact(const std::string& contactId, int networkId, CContactElement& out);
    bool findGroup(int networkId, const std::string& groupName, std::string& groupId) const;
    // The first group in the store's (name) order; false when the store is empty.
    bool getFirstGroup(int networkId, std::string& groupName) const;

    // ---- event handlers: the host's callbacks ----
    void meContactAdded(CContactElement element);
    void meContactRemoved(CContactElement& element);
    void meMessageReceived(CMessageElement& element);
    void meStatusChanged(CContactElement& element);
    void meConnectionFailed(CEventElement& element);
    void meConnected(CEventElement& element);
    void meAuthorizationFailed(CEventElement& element);
    void meDisconnected(CEventElement& element);
    void meAuthorizationRequest(CContactElement& element);
    void meNickChanged(CContactElement& element);
    void meConnectionGaveUp(CEventElement& element);
    // The sign-on ran out of time: the server does not answer.
    void meSignOnUnanswered(CEventElement& element);
    // Why the connection failed (a notice 7 follows): the name was not found, the connection was
    // refused, went quiet or was closed by the server. Nothing for another failure.
    void meLinkFailed(CEventElement& element, LinkFailure why);
    // The sign-on went through (notice 14); told only to a host of thirteen callbacks, which knows
    // the notice: the others have only the connected notice, as before.
    void meSignedOn(CEventElement& element);
    void meUserAddedToIgnorList(CContactElement& element);
    void meUserRemovedFromIgnorList(CContactElement& element);
    void meGroupAdded(CContactElement& element);
    void meErr(CEventElement& element);
    // The outcome of a message the host sent, to the contact as the host named it: messageOutcome,
    // or notice 4 for a failed one where the host has no messageOutcome.
    void meMessageOutcome(int networkId, const std::string& contactId, bool written);
    void meTransportStarted(CEventElement&) {}

private:
    int logMode;
    const HostCallbackTable* callbackTable = nullptr;
    // The host's slots; those it did not give stay null.
    HostCallbackTable hostTable{};
    bool hearsSignOns = false;
    COrbiLogFile logFile;
    win32::EventLoop* loop = nullptr;
    win32::WindowHandle window = 0;
    CContactMap msnContacts;
    CContactMap aimContacts;
    CContactMap icqContacts;
    CContactMap yahooContacts;
    using GroupStore = std::map<std::string, std::string>;
    GroupStore icqGroups;
    GroupStore msnGroups;
    GroupStore aimGroups;
    GroupStore yahooGroups;
    const GroupStore* groupsOf(int networkId) const;
    GroupStore* groupsOf(int networkId);
};
