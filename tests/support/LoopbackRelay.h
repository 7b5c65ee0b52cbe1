#pragma once
// A relay on 127.0.0.1 (port chosen by the kernel) between clients and a server on loopback: each
// client's connection is forwarded to the server's port, byte for byte both ways, on a thread of
// its own. Told to stop passing, it keeps the connections open at that moment open and drops what
// either side sends on them, as a link whose far end went quiet without closing; connections made
// afterwards pass again.
//
// A paced relay is a slow link: with a rate set it passes at most that many bytes a second each
// way on every connection, by its clock (a test's virtual one), and reads no more from either end
// than it may pass. Its sockets receive into small buffers, so what it has not read yet stays
// unacknowledged in the sender's kernel, as behind a slow link.
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace kavio::test {

class LoopbackRelay {
public:
    // Milliseconds of the clock that paces the relay.
    using Clock = std::function<uint64_t()>;

    // The server's port may be given later, before the first client comes. With a clock the relay
    // is paced: at full speed until a rate is set.
    explicit LoopbackRelay(int serverPort = 0, Clock clock = {});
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
    // Thread-safe, for a paced relay: from the relay's next turn on, each connection passes at
    // most this many bytes a second each way (0: as fast as they come).
    void setRate(int bytesPerSecond) { rate_ = bytesPerSecond; }
    // Thread-safe: the rate the relay paces at now; a new one counts once this says it.
    int pacing() const { return pacedAt_; }
    // Thread-safe, for a paced relay: the latest time of its clock by which it had passed all
    // it may, nothing more being readable then.
    uint64_t caughtUpTo() const { return caughtUpTo_; }

private:
    // One way of a connection: what it has passed since its pace began.
    struct Way {
        uint64_t since = 0;
        uint64_t passed = 0;
    };
    struct Pair {
        int client = -1;
        int server = -1;
        bool passing = true;
        Way toServer;
        Way toClient;
    };

    void serve();
    // Reads what came on the end (no more than it may pass now) and, while the pair passes, sends
    // it on to the other end; false once that end has closed or failed.
    bool carry(Pair& pair, int from, uint64_t now);
    // Bytes the way may pass by now: a read's most when the relay is not paced.
    size_t allowance(const Way& way, uint64_t now) const;
    // A link saves no time it was idle: the way keeps a second's worth at most.
    void forgetIdleTime(Way& way, uint64_t now) const;
    // Opens the connection to the server; -1 when it is refused.
    int connectToServer() const;

    int port_ = 0; // before the descriptor, whose making sets it
    int listenFd_ = -1;
    std::atomic<int> serverPort_;
    Clock clock_;
    std::atomic<int> rate_{0};
    std::atomic<int> pacedAt_{0}; // the rate the ways' pace began with; set by the relay's thread
    std::atomic<uint64_t> caughtUpTo_{0};
    std::atomic<int> accepted_{0};
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace kavio::test
