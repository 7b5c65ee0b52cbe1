/*
 * Runs the scripted server on its own thread: serve takes one client at a time from the loopback
 * listener and either resets it while refusal is on or hands it to serveClient until that client
 * goes. serveClient loops in turns of at most about 5 ms, writing whatever tests pushed and then
 * reading the client's bytes, recording each packet and writing back the answer of the handler
 * scripted for its service. The push queue and the received list are shared with test threads
 * under the mutex; the control flags are atomics read on every turn.
 */
#include "FakeYahooServer.h"

#include "LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kavio::test::ymsg {

FakeYahooServer::FakeYahooServer() {
    listenFd_ = listenOnLoopback(port_);
    constexpr uint8_t kPing = 18;
    // Registered in the constructor, so a test's own onService for this service replaces it in the
    // map.
    onService(kPing, [](const Packet& ping) {
        return std::vector<std::string>{packet(kPing, 1, ping.session, "")};
    });
}

FakeYahooServer::~FakeYahooServer() {
    // Set before the join: serve checks it every turn, and acceptUntilStopped and serveClient poll
    // for at most 20 ms and 5 ms, so the thread returns soon after.
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    if (listenFd_ >= 0) {
        ::close(listenFd_);
    }
}

void FakeYahooServer::start() {
    thread_ = std::thread([this] { serve(); });
}

void FakeYahooServer::push(std::vector<std::string> pieces) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& p : pieces) {
        pushed_.push_back(std::move(p));
    }
    // Counts calls, not pieces; pushesWritten compares it with written_.
    ++pushes_;
}

std::vector<Packet> FakeYahooServer::received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

std::vector<Packet> FakeYahooServer::received(uint8_t service) const {
    std::vector<Packet> out;
    for (const Packet& p : received()) {
        if (p.service == service) {
            out.push_back(p);
        }
    }
    return out;
}

void FakeYahooServer::write(int fd, const std::vector<std::string>& pieces) {
    for (const std::string& piece : pieces) {
        size_t off = 0;
        while (off < piece.size()) {
            const ssize_t n = ::send(fd, piece.data() + off, piece.size() - off, MSG_NOSIGNAL);
            // A failed send drops the rest of this piece and every later one; the next recv then
            // sees the client gone.
            if (n <= 0) {
                return;
            }
            off += static_cast<size_t>(n);
        }
    }
}

void FakeYahooServer::serve() {
    while (!stop_) {
        const int fd = acceptUntilStopped(listenFd_, stop_);
        if (fd < 0) {
            return;
        }
        if (refusing_) {
            refuse(fd);
            continue;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        serveClient(fd);
        ::close(fd);
    }
}

void FakeYahooServer::serveClient(int fd) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Pieces pushed while no client was served are dropped, and written_ catches up with
        // pushes_ so pushesWritten holds for them.
        pushed_.clear();
        written_ = pushes_.load();
    }
    closeRequested_ = false;
    ++connections_;
    std::string stream;
    while (!stop_) {
        std::vector<std::string> pushed;
        uint64_t taken = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pushed.swap(pushed_);
            // Read under the same lock as the swap, so written_ never counts a push that arrives
            // after it.
            taken = pushes_;
        }
        write(fd, pushed);
        written_ = taken;
        if (closeRequested_.exchange(false)) {
            return;
        }
        if (stopReading_) {
            // A hung server still notices a new client: the old one has gone.
            pollfd knock{listenFd_, POLLIN, 0};
            // While hung, the client's socket is not polled at all; only a pending connection on
            // the listener ends the hang, after which this client is read until it closes.
            if (::poll(&knock, 1, 5) <= 0) {
                continue;
            }
            stopReading_ = false;
        }
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            clientClosed_ = true;
            return;
        }
        stream.append(buffer, static_cast<size_t>(n));
        for (const Packet& packet : take(stream)) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                received_.push_back(packet);
            }
            // A service with no handler is recorded but gets no answer.
            const auto h = handlers_.find(packet.service);
            if (h != handlers_.end()) {
                write(fd, h->second(packet));
            }
        }
    }
}

} // namespace kavio::test::ymsg
