/*
 * Turns on the kernel's keep-alive probes and user timeout for a connected socket. Every option is
 * tried even after one fails; the result says whether all were set.
 */
#include "LinkWatch.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

bool set(int fd, int level, int option, int value) {
    return ::setsockopt(fd, level, option, &value, sizeof value) == 0;
}

} // namespace

bool watchLink(int fd) {
    bool all = set(fd, SOL_SOCKET, SO_KEEPALIVE, 1);
    all = set(fd, IPPROTO_TCP, TCP_KEEPIDLE, kLinkIdleSeconds) && all;
    all = set(fd, IPPROTO_TCP, TCP_KEEPINTVL, kLinkProbeIntervalSeconds) && all;
    all = set(fd, IPPROTO_TCP, TCP_KEEPCNT, kLinkProbeCount) && all;
    const unsigned timeout = kLinkUserTimeoutMs;
    // TCP_USER_TIMEOUT takes an unsigned value in milliseconds, so it is set directly.
    all = ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &timeout, sizeof timeout) == 0 && all;
    return all;
}
