// A stand-in for the gateway library that takes every message and holds it, as a network does
// while the message waits for a switchboard or a sign-on, until the test tells its outcome
// (heldGatewayTell, through HeldGatewayControl.h). A started transport signs on (hello, then
// notice 14) at the next call of dllProcessEvents, and contacts the test lists come online then;
// contacts the test takes off the list leave it then too; outcomes are told on such a call too, as the
// gateway tells them, and a stopped transport's held messages fail then.
#include "trelink.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kDone = 0;
constexpr uint32_t kNotReady = 7;

struct Held {
    uint32_t network;
    std::string contact;
    std::string text;
};
struct Outcome {
    uint32_t network;
    std::string contact;
    int32_t written;
};
struct Listed {
    uint32_t network;
    std::string contact;
    std::string nick;
    bool removed = false; // it leaves the list
};

const HostCallbackTable* host = nullptr;
int wake = -1;
std::vector<uint32_t> starting;
std::vector<Held> held;
std::vector<Outcome> due;
std::vector<Listed> listed;

void wakeHost() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wake, &one, sizeof one);
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) uint32_t dllInit(int32_t, int32_t, const HostCallbackTable* callbacks,
                                                        int32_t) {
    host = callbacks;
    // What a test did while no engine had the library loaded is not this run's.
    starting.clear();
    held.clear();
    due.clear();
    listed.clear();
    wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return kDone;
}

__attribute__((visibility("default"))) uint32_t dllDeinit(void) {
    host = nullptr;
    starting.clear();
    held.clear();
    due.clear();
    listed.clear();
    if (wake >= 0)
        close(wake);
    wake = -1;
    return kDone;
}

__attribute__((visibility("default"))) uint32_t startTransport(uint32_t id, const char*, int32_t, const char*,
                                                               int32_t, const char*, int32_t, int32_t,
                                                               int32_t, int32_t) {
    if (!host)
        return kNotReady;
    starting.push_back(id);
    wakeHost();
    return kDone;
}

__attribute__((visibility("default"))) uint32_t stopTransport(uint32_t id) {
    const auto stopped =
        std::stable_partition(held.begin(), held.end(), [id](const Held& h) { return h.network != id; });
    for (auto it = stopped; it != held.end(); ++it)
        due.push_back({it->network, it->contact, 0});
    held.erase(stopped, held.end());
    if (!due.empty())
        wakeHost();
    return kDone;
}

__attribute__((visibility("default"))) uint32_t sendMessage(uint32_t id, const char* text, int32_t textLength,
                                                            const char* contact, int32_t contactLength) {
    if (!host)
        return kNotReady;
    held.push_back({id, std::string(contact, static_cast<size_t>(contactLength)),
                    std::string(text, static_cast<size_t>(textLength))});
    return kDone;
}

__attribute__((visibility("default"))) uint32_t addUser(uint32_t, const char*, int32_t, const char*,
                                                        int32_t) {
    return host ? kDone : kNotReady;
}

__attribute__((visibility("default"))) uint32_t authorizationAnswer(uint32_t, const char*, int32_t, int32_t) {
    return host ? kDone : kNotReady;
}

__attribute__((visibility("default"))) uint32_t keepAlive(int32_t) {
    return host ? kDone : kNotReady;
}

__attribute__((visibility("default"))) int32_t dllEventHandle(void) {
    return wake;
}

__attribute__((visibility("default"))) uint32_t dllProcessEvents(int32_t) {
    if (!host)
        return kNotReady;
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t read_ = read(wake, &count, sizeof count);
    // Hello and the whole sign-on at once: the list is empty.
    constexpr int32_t kSignedOn = 14;
    for (uint32_t id : std::exchange(starting, {})) {
        host->transportConnected(id);
        host->notice(id, kSignedOn);
    }
    constexpr int32_t kOnline = 1;
    for (const Listed& l : std::exchange(listed, {})) {
        if (l.removed)
            host->contactRemoved(l.network, l.contact.c_str(), static_cast<int32_t>(l.contact.size()));
        else
            host->contactAdded(l.network, l.contact.c_str(), static_cast<int32_t>(l.contact.size()),
                               l.nick.c_str(), static_cast<int32_t>(l.nick.size()), kOnline);
    }
    for (const Outcome& o : std::exchange(due, {}))
        host->messageOutcome(o.network, o.contact.c_str(), static_cast<int32_t>(o.contact.size()), o.written);
    return kDone;
}

// ---- for the test ----

__attribute__((visibility("default"))) int32_t heldGatewayCount(void) {
    return static_cast<int32_t>(held.size());
}

// The text of the held message at the index, or null.
__attribute__((visibility("default"))) const char* heldGatewayText(int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < held.size()
               ? held[static_cast<size_t>(index)].text.c_str()
               : nullptr;
}

// The first message held for the contact of the transport is told written or failed on the next
// call of dllProcessEvents; 0 when none is held for it.
__attribute__((visibility("default"))) int32_t heldGatewayTell(uint32_t id, const char* contact,
                                                               int32_t written) {
    const auto it = std::find_if(held.begin(), held.end(),
                                 [&](const Held& h) { return h.network == id && h.contact == contact; });
    if (it == held.end())
        return 0;
    due.push_back({it->network, it->contact, written});
    held.erase(it);
    wakeHost();
    return 1;
}

// The contact comes on the transport's list, online, on the next call of dllProcessEvents.
__attribute__((visibility("default"))) void heldGatewayList(uint32_t id, const char* contact,
                                                            const char* nick) {
    listed.push_back({id, contact, nick});
    wakeHost();
}

// The contact leaves the transport's list on the next call of dllProcessEvents.
__attribute__((visibility("default"))) void heldGatewayUnlist(uint32_t id, const char* contact) {
    listed.push_back({id, contact, "", true});
    wakeHost();
}

} // extern "C"
