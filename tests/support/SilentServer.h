#pragma once
// A server on 127.0.0.1 (port chosen by the kernel) that accepts every connection and never sends
// a byte: what a client meets when a service hangs after its accept. What clients send is read
// and dropped, so they never block on a full window; a connection stays open until the client
// closes it. Served on a thread of its own.
#include <atomic>
#include <thread>

namespace kavio::test {

class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    int port() const { return port_; }
    // Thread-safe: connections accepted so far, and of them those the client has not closed.
    int connections() const { return accepted_; }
    int openConnections() const { return open_; }

private:
    void serve();

    int port_ = 0; // before the descriptor, whose making sets it
    int listenFd_ = -1;
    std::atomic<int> accepted_{0};
    std::atomic<int> open_{0};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace kavio::test
