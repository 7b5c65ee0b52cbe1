// A stand-in for the gateway library whose every attempt fails at once: the host hears why, as the
// gateway tells it, and then notice 7, on its next call of dllProcessEvents. The server's name says
// why: "unknown.test" is not found (notice 10), "refused.test" refuses (11), "quiet.test" goes
// quiet (12), "closed.test" closes the connection it accepted (13); every other server accepts the
// connection and never answers, so the sign-on runs into its limit (9). The transport stays
// started, as the gateway's does while it waits to try again. On "hello.test" nothing happens by
// itself: the test says what the gateway tells (silentGatewaySay), hellos and notices, each on the
// next call of dllProcessEvents. silentGatewayKeepAlive gives the flag the host last gave keepAlive
// since dllInit (-1 for none).
#include "trelink.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kSignOnUnanswered = 9;
constexpr int32_t kNameNotFound = 10;
constexpr int32_t kConnectionRefused = 11;
constexpr int32_t kConnectionQuiet = 12;
constexpr int32_t kConnectionClosed = 13;
constexpr int32_t kConnectionLost = 7;
// What silentGatewaySay takes for the connected callback.
constexpr int32_t kHello = -1;
// No attempt fails by itself.
constexpr int32_t kDriven = 0;
constexpr uint32_t kDone = 0;
constexpr uint32_t kNotReady = 7;

const HostCallbackTable* host = nullptr;
int wake = -1;
struct Attempt {
    uint32_t id;
    int32_t why;
};
std::vector<Attempt> failing;
// What the test said, in order: a notice code or kHello.
std::vector<Attempt> said;
int32_t keepAliveFlag = -1;

void wakeHost() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wake, &one, sizeof one);
}

int32_t whyFor(const std::string& host) {
    if (host == "unknown.test")
        return kNameNotFound;
    if (host == "refused.test")
        return kConnectionRefused;
    if (host == "quiet.test")
        return kConnectionQuiet;
    if (host == "closed.test")
        return kConnectionClosed;
    if (host == "hello.test")
        return kDriven;
    return kSignOnUnanswered;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) uint32_t dllInit(int32_t, int32_t, const HostCallbackTable* callbacks,
                                                        int32_t) {
    host = callbacks;
    wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    keepAliveFlag = -1;
    return kDone;
}

__attribute__((visibility("default"))) uint32_t dllDeinit(void) {
    host = nullptr;
    failing.clear();
    said.clear();
    if (wake >= 0)
        close(wake);
    wake = -1;
    return kDone;
}

__attribute__((visibility("default"))) uint32_t startTransport(uint32_t id, const char*, int32_t, const char*,
                                                               int32_t, const char* server,
                                                               int32_t serverLength, int32_t, int32_t,
                                                               int32_t) {
    if (!host)
        return kNotReady;
    const int32_t why = whyFor(std::string(server, static_cast<size_t>(serverLength)));
    if (why != kDriven) {
        failing.push_back({id, why});
        wakeHost();
    }
    return kDone;
}

__attribute__((visibility("default"))) uint32_t stopTransport(uint32_t) {
    return kDone;
}

__attribute__((visibility("default"))) uint32_t sendMessage(uint32_t, const char*, int32_t, const char*,
                                                            int32_t) {
    return kNotReady;
}

__attribute__((visibility("default"))) uint32_t addUser(uint32_t, const char*, int32_t, const char*,
                                                        int32_t) {
    return kNotReady;
}

__attribute__((visibility("default"))) uint32_t authorizationAnswer(uint32_t, const char*, int32_t, int32_t) {
    return kNotReady;
}

__attribute__((visibility("default"))) uint32_t keepAlive(int32_t flag) {
    if (!host)
        return kNotReady;
    keepAliveFlag = flag;
    return kDone;
}

__attribute__((visibility("default"))) int32_t dllEventHandle(void) {
    return wake;
}

__attribute__((visibility("default"))) uint32_t dllProcessEvents(int32_t) {
    if (!host)
        return kNotReady;
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t read_ = read(wake, &count, sizeof count);
    const std::vector<Attempt> due = std::move(failing);
    failing.clear();
    for (const Attempt& attempt : due) {
        host->notice(attempt.id, attempt.why);
        host->notice(attempt.id, kConnectionLost);
    }
    for (const Attempt& told : std::exchange(said, {})) {
        if (told.why == kHello)
            host->transportConnected(told.id);
        else
            host->notice(told.id, told.why);
    }
    return kDone;
}

__attribute__((visibility("default"))) void silentGatewaySay(uint32_t id, int32_t what) {
    said.push_back({id, what});
    wakeHost();
}

__attribute__((visibility("default"))) int32_t silentGatewayKeepAlive(void) {
    return keepAliveFlag;
}

} // extern "C"
