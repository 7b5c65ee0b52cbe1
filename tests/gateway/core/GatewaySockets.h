#pragma once
// The gateway's sockets in this process (those in the library's socket map) and the link-watch
// options the kernel reads back from each.
#include "OrbiListener.h"

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace gwfake {

inline std::vector<int> gatewaySockets() {
    std::vector<int> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        if (COrbiListener::findSocket(fd))
            found.push_back(fd);
    }
    return found;
}

// Every byte the gateway's sockets were given has been acknowledged by the peers' kernels.
inline bool sentAcknowledged() {
    for (const int fd : gatewaySockets()) {
        int unacknowledged = 0;
        if (::ioctl(fd, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0)
            return false;
    }
    return true;
}

// Waits, without serving the library, until one of the gateway's sockets has bytes to read, at
// most timeoutMs of real time: whether some came. A test that moves virtual time on behind a byte
// a server wrote waits so for the byte, which a peer's kernel may still hold back.
inline bool bytesToRead(int timeoutMs) {
    std::vector<pollfd> watched;
    for (const int fd : gatewaySockets())
        watched.push_back({fd, POLLIN, 0});
    return ::poll(watched.data(), watched.size(), timeoutMs) > 0;
}

struct LinkOptions {
    int keepAlive = 0;
    int idleSeconds = 0;
    int intervalSeconds = 0;
    int probes = 0;
    unsigned userTimeoutMs = 0;
    bool operator==(const LinkOptions&) const = default;
};

inline void PrintTo(const LinkOptions& o, std::ostream* os) {
    *os << "{keep-alive " << o.keepAlive << ", idle " << o.idleSeconds << " s, interval " << o.intervalSeconds
        << " s, " << o.probes << " probes, user timeout " << o.userTimeoutMs << " ms}";
}

// Written out, not taken from the library's constants, so that a changed constant shows: probes
// after 60 s idle, every 10 s, six of them, and a minute for what is sent to be acknowledged.
inline const LinkOptions kWatchedLink{1, 60, 10, 6, 60000};

inline LinkOptions linkOptionsOf(int fd) {
    LinkOptions o;
    const auto get = [fd](int level, int option, auto& value) {
        socklen_t length = sizeof value;
        ::getsockopt(fd, level, option, &value, &length);
    };
    get(SOL_SOCKET, SO_KEEPALIVE, o.keepAlive);
    get(IPPROTO_TCP, TCP_KEEPIDLE, o.idleSeconds);
    get(IPPROTO_TCP, TCP_KEEPINTVL, o.intervalSeconds);
    get(IPPROTO_TCP, TCP_KEEPCNT, o.probes);
    get(IPPROTO_TCP, TCP_USER_TIMEOUT, o.userTimeoutMs);
    return o;
}

} // namespace gwfake
