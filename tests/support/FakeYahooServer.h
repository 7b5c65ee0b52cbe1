#pragma once
// A scripted YMSG server on 127.0.0.1 (port chosen by the kernel), served on a thread of its own.
// It serves one client at a time and takes the next one when a client has gone, so a reconnecting
// client finds it again. Packets are written with YmsgPackets. The script answers each packet the
// client sends by its service (a ping, service 18, is answered with a ping unless a test scripts
// that service); every packet is recorded.
#include "YmsgPackets.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kavio::test::ymsg {

class FakeYahooServer {
public:
    // Raw packets (whole, or pieces of packets) answering one received packet.
    using Handler = std::function<std::vector<std::string>(const Packet&)>;

    FakeYahooServer();
    ~FakeYahooServer();
    FakeYahooServer(const FakeYahooServer&) = delete;
    FakeYahooServer& operator=(const FakeYahooServer&) = delete;

    int port() const { return port_; }
    void onService(uint8_t service, Handler handler) { handlers_[service] = std::move(handler); }
    void start();

    // Thread-safe: written to the current client on the server's next turn, each piece in a write
    // of its own.
    void push(std::vector<std::string> pieces);
    // Everything pushed so far has been written to the client (or dropped with a client that went).
    bool pushesWritten() const { return written_ == pushes_; }
    // Thread-safe: the server closes the current client's connection on its next turn.
    void closeClient() { closeRequested_ = true; }
    // Thread-safe: while on, every new client is refused, as by a server that is down.
    void refuseClients(bool on) { refusing_ = on; }
    // Thread-safe: the server stops reading and answering the current client, as a hung server
    // does, until the next client knocks; then it reads the old one to its end and takes the new one.
    void stopReading() { stopReading_ = true; }

    std::vector<Packet> received() const;
    // The packets of one service received so far.
    std::vector<Packet> received(uint8_t service) const;
    int connections() const { return connections_; }
    bool clientClosed() const { return clientClosed_; }

private:
    void serve();
    void serveClient(int fd);
    static void write(int fd, const std::vector<std::string>& pieces);

    int listenFd_ = -1;
    int port_ = 0;
    std::map<uint8_t, Handler> handlers_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> closeRequested_{false};
    std::atomic<bool> refusing_{false};
    std::atomic<bool> stopReading_{false};
    std::atomic<bool> clientClosed_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> pushed_;
    std::atomic<uint64_t> pushes_{0};
    std::atomic<uint64_t> written_{0};
    std::vector<Packet> received_;
};

} // namespace kavio::test::ymsg
