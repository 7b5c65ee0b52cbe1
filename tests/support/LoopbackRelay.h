#pragma once
// A relay on 127.0.0.1 (port chosen by the kernel) between clients and a server on loopback: each
// client's connection is forwarded to the server's port, byte for byte both ways, on a thread of
// its own. Told to stop passing, it keeps the connections open at that moment open and drops what
// either side sends on them, as a link whose far end went quiet without closing; connections made
// afterwards pass again.
#include <atomic>
#include <thread>

namespace kavio::test {

class LoopbackRelay {
public:
    // The server's port may be given later, before the first client comes.
    explicit LoopbackRelay(int serverPort = 0);
    ~LoopbackRelay();
    LoopbackRelay(const LoopbackRelay&) = delete;
    LoopbackRelay& operator=(const LoopbackRelay&) = delete;

    int port() const { return port_; }
    // Thread-safe.
    void forwardTo(int serverPort) { serverPort_ = serverPort; }
    // Thread-safe: the connections open now pass nothing more from the relay's next turn on.
    void stopPassing() { stopRequested_ = true; }
    // Thread-safe: clients accepted so far.
    int connections() const { return accepted_; }

private:
    struct Pair {
        int client = -1;
        int server = -1;
        bool passing = true;
    };

    void serve();
    // Reads what came on the end and, while the pair passes, sends it on to the other end; false
    // once that end has closed or failed.
    bool carry(Pair& pair, int from);

    int port_ = 0; // before the descriptor, whose making sets it
    int listenFd_ = -1;
    std::atomic<int> serverPort_;
    std::atomic<int> accepted_{0};
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace kavio::test
