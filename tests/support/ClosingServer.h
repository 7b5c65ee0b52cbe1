#pragma once
// A server on 127.0.0.1 (port chosen by the kernel) that accepts every connection and ends it at
// once, before it sends a byte: what a client meets when a service takes connections it cannot
// serve. It ends each in the orderly way (FIN) or with a reset (RST), as asked; a client whose
// first bytes got there first meets the reset either way, as from any server that closes with
// them unread. Served on a thread of its own.
#include <atomic>
#include <thread>

namespace kavio::test {

class ClosingServer {
public:
    enum class Manner { Orderly, Reset };

    explicit ClosingServer(Manner manner);
    ~ClosingServer();
    ClosingServer(const ClosingServer&) = delete;
    ClosingServer& operator=(const ClosingServer&) = delete;

    int port() const { return port_; }
    // Thread-safe: connections accepted (and ended) so far.
    int connections() const { return accepted_; }

private:
    void serve();

    Manner manner_;
    int port_ = 0; // before the descriptor, whose making sets it
    int listenFd_ = -1;
    std::atomic<int> accepted_{0};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace kavio::test
