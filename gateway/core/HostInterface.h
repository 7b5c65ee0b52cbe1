#pragma once
// The library's boundary towards its host: the checks and result codes of every exported
// operation, and the process-wide listener and transport manager they create and use. The C
// exports are thin wrappers around one instance of this class.
//
// A host callback may call any operation again, dllDeinit included. What such a nested call
// changes takes effect at once, but objects that may still be on the call stack are deleted only
// when the host's outermost call returns (transports: on the next turn of the event loop).
#include "EventLoop.h"
#include "TransportFactory.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CContactElement;
class COrbiListener;
class CTransportManager;
struct HostCallbackTable;

class CHostInterface {
public:
    // Result codes of the operations.
    enum Result : uint32_t {
        kDone = 0,
        kBadVersion = 1,
        kBadLogMode = 2,
        kBadCallbackCount = 3,
        kNotReady = 7,
        kAlreadyStarted = 8,
        kNotSupported = 9,
        kBadArgument = 10,
        kNullPointer = 12,
        kTooLong = 13,
        kException = 15,
    };

    // The factory that gives each dllInit's manager its transports.
    explicit CHostInterface(std::function<CTransportFactory()> makeFactory);
    ~CHostInterface();
    CHostInterface(const CHostInterface&) = delete;
    CHostInterface& operator=(const CHostInterface&) = delete;

    uint32_t dllInit(int32_t version, int32_t logMode, const HostCallbackTable* table, int32_t count);
    uint32_t dllDeinit();
    uint32_t startTransport(uint32_t id, const char* login, int32_t loginLength, const char* password,
                            int32_t passwordLength, const char* host, int32_t hostLength, int32_t port,
                            int32_t status, int32_t attempts);
    uint32_t stopTransport(uint32_t id);
    uint32_t getTransportState(uint32_t id);
    uint32_t isTransportStarted(uint32_t id);
    uint32_t sendMessage(uint32_t id, const char* text, int32_t textLength, const char* contact,
                         int32_t contactLength);
    uint32_t changeStatus(uint32_t id, int32_t status);
    uint32_t addUser(uint32_t id, const char* contact, int32_t contactLength, const char* nick,
                     int32_t nickLength);
    uint32_t removeUser(uint32_t id, const char* contact, int32_t contactLength);
    uint32_t authorizationAnswer(uint32_t id, const char* contact, int32_t contactLength, int32_t grant);
    uint32_t changeNick(uint32_t id, const char* contact, int32_t contactLength, const char* nick,
                        int32_t nickLength);
    uint32_t addUserToIgnorList(uint32_t id, const char* contact, int32_t contactLength);
    uint32_t removeUserFromIgnorList(uint32_t id, const char* contact, int32_t contactLength);
    uint32_t keepAlive(int32_t flag);

    // The pump: a descriptor readable when work is due (-1 while not initialised), and one serving
    // of what is due, waiting up to maxWaitMs for it (0, or 7 while not initialised).
    int32_t eventHandle();
    uint32_t processEvents(int32_t maxWaitMs);

    bool initialised() const { return listener_ && manager_; }
    CTransportManager* manager() const { return manager_.get(); }
    COrbiListener* listener() const { return listener_.get(); }

private:
    class Call;
    // The checks of an operation on one contact of a started transport, in the order of their
    // result codes; on kDone contactText holds the contact.
    uint32_t checkContactCall(uint32_t id, const char* contact, int32_t contactLength,
                              std::string& contactText);
    // Finds a contact of the transport; an unknown one is reported to the host as eventType.
    bool findContactOrReport(int network, const std::string& contact, TrelinkEvent eventType,
                             CContactElement& stored);
    void reportUnknown(int network, const std::string& contact, TrelinkEvent eventType);
    uint32_t addOrRemoveIgnored(uint32_t id, const char* contact, int32_t contactLength, bool add);
    void stopAllStarted();
    void destroyNow();
    void reapPending();

    std::function<CTransportFactory()> makeFactory_;
    std::unique_ptr<win32::EventLoop> ownLoop_;
    std::unique_ptr<COrbiListener> listener_;
    std::unique_ptr<CTransportManager> manager_;
    // Left by a dllDeinit made inside a callback; deleted when the outermost call returns.
    std::vector<std::unique_ptr<CTransportManager>> oldManagers_;
    std::vector<std::unique_ptr<COrbiListener>> oldListeners_;
    int depth_ = 0;
};
