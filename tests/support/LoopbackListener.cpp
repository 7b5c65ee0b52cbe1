/*
 * Socket helpers shared by the fake servers: a loopback listener on a kernel-chosen port, an
 * accept loop that keeps answering a stop flag, short polled reads, whole-buffer writes and an
 * abortive close that refuses a client.
 */
#include "LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kavio::test {

int listenOnLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 in sin_port lets the kernel choose; port is written only when bind and listen both
    // succeed, and the backlog of 1 suits servers that take one client at a time.
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 1) == 0) {
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    return fd;
}

int acceptUntilStopped(int listenFd, const std::atomic<bool>& stop) {
    while (!stop) {
        pollfd p{listenFd, POLLIN, 0};
        // The 20 ms poll bounds how long a set stop waits; a failed accept4 just goes round again.
        if (::poll(&p, 1, 20) > 0) {
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                return fd;
            }
        }
    }
    return -1;
}

int receiveSome(int fd, std::string& stream) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5) <= 0) {
        return 0;
    }
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // recv returns 0 on the peer's orderly close; that and an error both report -1.
    if (n <= 0) {
        return -1;
    }
    stream.append(buffer, static_cast<size_t>(n));
    return static_cast<int>(n);
}

void sendAll(int fd, const std::string& bytes) {
    size_t off = 0;
    while (off < bytes.size()) {
        // MSG_NOSIGNAL turns a send to a closed peer into a failed call instead of SIGPIPE, and
        // the rest is dropped.
        const ssize_t w = ::send(fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (w <= 0) {
            return;
        }
        off += static_cast<size_t>(w);
    }
}

void refuse(int fd) {
    // A zero linger time makes close send a reset instead of the orderly end.
    const linger noLinger{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);
    ::close(fd);
}

LoopbackListener::~LoopbackListener() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

} // namespace kavio::test
