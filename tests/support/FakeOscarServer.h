#pragma once
// A scripted OSCAR server on 127.0.0.1 (port chosen by the kernel), served on a thread of its
// own. It serves one client connection at a time and takes the next one when a client has gone
// (a reconnecting client finds it again). Frames are encoded with OscarFrames, never with the
// product's codec. The script answers each frame the client sends; every frame is recorded.
#include "OscarFrames.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kavio::test::oscar {

struct Reply {
    uint8_t channel;
    std::string payload;
};

class FakeOscarServer {
public:
    // Answers one received frame (nothing for no answer).
    using Handler = std::function<std::vector<Reply>(const Flap&)>;

    FakeOscarServer();
    ~FakeOscarServer();
    FakeOscarServer(const FakeOscarServer&) = delete;
    FakeOscarServer& operator=(const FakeOscarServer&) = delete;

    int port() const { return port_; }

    // Sent as soon as the client is accepted (the server's hello, usually).
    void onConnect(std::vector<Reply> greeting) { greeting_ = std::move(greeting); }
    // The answer to channel-2 frames of a SNAC family and subtype.
    void onSnac(uint16_t family, uint16_t subtype, Handler handler);
    // The answer to frames of another channel.
    void onChannel(uint8_t channel, Handler handler);

    // Accepts clients one after the other and serves each until it closes or the server is
    // destroyed.
    void start();

    // Thread-safe: sent to the current client on the server's next turn (the frames a server
    // sends unasked: presence, messages, the end of a connection).
    void push(std::vector<Reply> frames);
    // Thread-safe: bytes as they stand (a frame cut short, say), sent on the server's next turn.
    void pushBytes(std::string bytes);
    // Everything pushed so far has been written to the client (or dropped with a client that went).
    bool pushesWritten() const { return written_ == pushes_; }
    // Thread-safe: the server closes the current client's connection on its next turn.
    void closeClient();
    // Thread-safe: while on, every new client is refused, as by a server that is down.
    void refuseClients(bool on) { refusing_ = on; }
    // Thread-safe: as closeClient, but with a reset (RST), so the client's next write fails.
    void resetClient();
    // Thread-safe: the server stops reading the current client's bytes, as a stuck peer does,
    // until the next client knocks; then it reads the old one to its end and takes the new one.
    // Returns once the server reads none of what the client sends from now on.
    void stopReading();

    // Thread-safe copies of what has happened so far.
    std::vector<Flap> received() const;
    // The SNACs of this family and subtype received so far, in order.
    std::vector<Snac> receivedSnacs(uint16_t family, uint16_t subtype) const;
    bool clientClosed() const { return clientClosed_; }
    // A reset asked for by resetClient has been sent.
    bool clientReset() const { return clientReset_; }
    bool accepted() const { return accepted_; }
    // Clients accepted so far.
    int connections() const { return connections_; }
    // Clients refused so far (while refuseClients was on).
    int refused() const { return refused_; }
    // Frames received so far.
    size_t receivedCount() const;

private:
    struct Route {
        uint8_t channel;
        uint16_t family;
        uint16_t subtype;
        Handler handler;
    };

    void serve();
    // Serves one accepted client until it closes, the server closes it or the server stops.
    void serveClient(int fd);
    void send(int fd, const std::vector<Reply>& replies);

    int listenFd_ = -1;
    int port_ = 0;
    std::vector<Reply> greeting_;
    std::vector<Route> routes_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> clientClosed_{false};
    std::atomic<bool> accepted_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> refused_{0};
    std::atomic<bool> closeRequested_{false};
    std::atomic<bool> resetRequested_{false};
    std::atomic<bool> clientReset_{false};
    std::atomic<bool> stopReading_{false};
    // Under mutex_: the server is serving a client, and has stopped reading it.
    bool serving_ = false;
    bool readingStopped_ = false;
    std::condition_variable readingChanged_;
    std::atomic<bool> refusing_{false};
    std::vector<Reply> pushed_;
    std::string pushedBytes_;
    std::atomic<uint64_t> pushes_{0};
    std::atomic<uint64_t> written_{0};
    mutable std::mutex mutex_;
    std::vector<Flap> received_;
    uint16_t sequence_ = 0x1000;
};

} // namespace kavio::test::oscar
