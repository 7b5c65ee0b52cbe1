#pragma once
// The listening socket of a fake server on 127.0.0.1, at a port the kernel chooses.
#include <atomic>
#include <string>

namespace kavio::test {

// The listening descriptor (-1 on failure); port receives its port.
int listenOnLoopback(int& port);
// Waits for a client a little at a time, so that a stopping server is never kept waiting: the
// accepted descriptor, or -1 once stop is set.
int acceptUntilStopped(int listenFd, const std::atomic<bool>& stop);

// Waits up to 5 ms for bytes of fd and appends them to stream: the count, 0 when none came,
// -1 when the peer closed.
int receiveSome(int fd, std::string& stream);
// Every byte, unless the connection fails first.
void sendAll(int fd, const std::string& bytes);
// Ends an accepted connection with a reset, as a host whose service is down answers a connect.
void refuse(int fd);

// The same, owned: closed when it goes.
class LoopbackListener {
public:
    LoopbackListener() : fd_(listenOnLoopback(port_)) {}
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int fd() const { return fd_; }
    int port() const { return port_; }

private:
    int port_ = 0;
    int fd_;
};

} // namespace kavio::test
