// The exported C functions: each forwards to the one host interface of the process and turns any
// exception into result 15.
#include "trelink.h"

#include "HostInterface.h"
#include "TrelinkTransports.h"

// extern "C" keeps the names unmangled, and default visibility exports them even when the library
// is built with hidden symbols.
#define TRELINK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// This single instance is shared by every export. It is built on the first call to any of them,
// with thread-safe initialisation of function statics, and is given makeTrelinkTransports for its
// transports.
CHostInterface& host() {
    static CHostInterface instance(&makeTrelinkTransports);
    return instance;
}

// host() is called inside the lambda, so an exception thrown while the instance is being
// constructed is caught as well. No C++ exception reaches the C caller.
template <typename F>
uint32_t guarded(F&& f) {
    try {
        return f();
    } catch (...) {
        return CHostInterface::kException;
    }
}

} // namespace

TRELINK_EXPORT uint32_t dllInit(int32_t version, int32_t logMode, const HostCallbackTable* callbacks,
                                int32_t callbackCount) {
    // The lambdas capture by reference and run at once inside guarded, so the pointer arguments
    // stay valid for the whole call.
    return guarded([&] { return host().dllInit(version, logMode, callbacks, callbackCount); });
}

TRELINK_EXPORT uint32_t dllDeinit(void) {
    return guarded([&] { return host().dllDeinit(); });
}

TRELINK_EXPORT uint32_t startTransport(uint32_t id, const char* login, int32_t loginLength,
                                       const char* password, int32_t passwordLength, const char* hostName,
                                       int32_t hostLength, int32_t port, int32_t status, int32_t attempts) {
    return guarded([&] {
        return host().startTransport(id, login, loginLength, password, passwordLength, hostName, hostLength,
                                     port, status, attempts);
    });
}

TRELINK_EXPORT uint32_t stopTransport(uint32_t id) {
    return guarded([&] { return host().stopTransport(id); });
}

TRELINK_EXPORT uint32_t getTransportState(uint32_t id) {
    return guarded([&] { return host().getTransportState(id); });
}

TRELINK_EXPORT uint32_t isTransportStarted(uint32_t id) {
    // The result reads as yes or no. A throw therefore gives 0, meaning not started, rather than
    // the exception code, which a caller would take as true.
    try {
        return host().isTransportStarted(id);
    } catch (...) {
        return 0;
    }
}

TRELINK_EXPORT uint32_t sendMessage(uint32_t id, const char* text, int32_t textLength, const char* contact,
                                    int32_t contactLength) {
    return guarded([&] { return host().sendMessage(id, text, textLength, contact, contactLength); });
}

TRELINK_EXPORT uint32_t changeStatus(uint32_t id, int32_t status) {
    return guarded([&] { return host().changeStatus(id, status); });
}

TRELINK_EXPORT uint32_t addUser(uint32_t id, const char* contact, int32_t contactLength, const char* nick,
                                int32_t nickLength) {
    return guarded([&] { return host().addUser(id, contact, contactLength, nick, nickLength); });
}

TRELINK_EXPORT uint32_t removeUser(uint32_t id, const char* contact, int32_t contactLength) {
    return guarded([&] { return host().removeUser(id, contact, contactLength); });
}

TRELINK_EXPORT uint32_t authorizationAnswer(uint32_t id, const char* contact, int32_t contactLength,
                                            int32_t grant) {
    return guarded([&] { return host().authorizationAnswer(id, contact, contactLength, grant); });
}

TRELINK_EXPORT uint32_t changeNick(uint32_t id, const char* contact, int32_t contactLength, const char* nick,
                                   int32_t nickLength) {
    return guarded([&] { return host().changeNick(id, contact, contactLength, nick, nickLength); });
}

TRELINK_EXPORT uint32_t addUserToIgnorList(uint32_t id, const char* contact, int32_t contactLength) {
    return guarded([&] { return host().addUserToIgnorList(id, contact, contactLength); });
}

TRELINK_EXPORT uint32_t removeUserFromIgnorList(uint32_t id, const char* contact, int32_t contactLength) {
    return guarded([&] { return host().removeUserFromIgnorList(id, contact, contactLength); });
}

TRELINK_EXPORT uint32_t keepAlive(int32_t flag) {
    return guarded([&] { return host().keepAlive(flag); });
}

TRELINK_EXPORT int32_t dllEventHandle(void) {
    // The handle is signed and has its own result type, so a failure is reported as -1 instead of
    // the exception code.
    try {
        return host().eventHandle();
    } catch (...) {
        return -1;
    }
}

// maxWaitMs is handed straight to processEvents, and any throw there becomes the exception result
// like the other calls.
TRELINK_EXPORT uint32_t dllProcessEvents(int32_t maxWaitMs) {
    return guarded([&] { return host().processEvents(maxWaitMs); });
}
