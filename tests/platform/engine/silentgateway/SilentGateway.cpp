// A stand-in for the gateway library whose every server accepts the connection and never
// answers: each transport started runs into the sign-on limit at once, and the host hears what
// the gateway tells then, notice 9 and notice 7, on its next call of dllProcessEvents. The
// transport stays started, as the gateway's does while it waits to try again.
#include "trelink.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kSignOnUnanswered = 9;
constexpr int32_t kConnectionLost = 7;
constexpr uint32_t kDone = 0;
constexpr uint32_t kNotReady = 7;

const HostCallbackTable* host = nullptr;
int wake = -1;
std::vector<uint32_t> unanswered;

} // namespace

extern "C" {

__attribute__((visibility("default"))) uint32_t dllInit(int32_t, int32_t, const HostCallbackTable* callbacks,
                                                        int32_t) {
    host = callbacks;
    wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return kDone;
}

__attribute__((visibility("default"))) uint32_t dllDeinit(void) {
    host = nullptr;
    unanswered.clear();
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
    unanswered.push_back(id);
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wake, &one, sizeof one);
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

__attribute__((visibility("default"))) int32_t dllEventHandle(void) {
    return wake;
}

__attribute__((visibility("default"))) uint32_t dllProcessEvents(int32_t) {
    if (!host)
        return kNotReady;
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t read_ = read(wake, &count, sizeof count);
    const std::vector<uint32_t> due = std::move(unanswered);
    unanswered.clear();
    for (uint32_t id : due) {
        host->notice(id, kSignOnUnanswered);
        host->notice(id, kConnectionLost);
    }
    return kDone;
}

} // extern "C"
