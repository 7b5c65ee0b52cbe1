/*
 * Runs the fake server's loop on its own thread. serve accepts one client at a time, or refuses it
 * while refusing_ is on, and serveClient greets that client. Each turn of serveClient then writes
 * what tests pushed, acts on close and stop-reading requests, and polls the socket for 5 ms.
 * Received bytes are split into FLAP frames; each frame is recorded under mutex_ and answered by
 * the first matching route. The greeting and routes_ are read on the server thread without the
 * lock, so set them before start.
 */
#include "FakeOscarServer.h"

#include "LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kavio::test::oscar {

FakeOscarServer::FakeOscarServer() {
    listenFd_ = listenOnLoopback(port_);
}

// stop_ is checked by the loops of serve and serveClient between short waits. The thread is joined
// before the listening socket is closed because serveClient may still poll that socket.
FakeOscarServer::~FakeOscarServer() {
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    if (listenFd_ >= 0) {
        ::close(listenFd_);
    }
}

void FakeOscarServer::onSnac(uint16_t family, uint16_t subtype, Handler handler) {
    // A channel-2 route matches on family and subtype. Routes are tried in the order they were
    // added, and the first match alone answers.
    routes_.push_back({2, family, subtype, std::move(handler)});
}

void FakeOscarServer::onChannel(uint8_t channel, Handler handler) {
    routes_.push_back({channel, 0, 0, std::move(handler)});
}

void FakeOscarServer::start() {
    thread_ = std::thread([this] { serve(); });
}

std::vector<Flap> FakeOscarServer::received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

// sequence_ is shared by every client and never reset, so a reconnecting client sees numbers that
// go on from the last connection, wrapping at 16 bits. MSG_NOSIGNAL keeps a vanished client from
// raising SIGPIPE; a failed write drops the rest of the batch.
void FakeOscarServer::send(int fd, const std::vector<Reply>& replies) {
    // One write for the whole batch, so the client finds the frames in one read.
    std::string stream;
    for (const Reply& r : replies) {
        stream += flap(r.channel, sequence_++, r.payload);
    }
    size_t off = 0;
    while (off < stream.size()) {
        const ssize_t n = ::send(fd, stream.data() + off, stream.size() - off, MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        off += static_cast<size_t>(n);
    }
}

// pushes_ counts calls, not frames; pushesWritten compares it with the count the server took on
// its last turn.
void FakeOscarServer::push(std::vector<Reply> frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Reply& r : frames) {
        pushed_.push_back(std::move(r));
    }
    ++pushes_;
}

void FakeOscarServer::pushBytes(std::string bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    pushedBytes_ += bytes;
    ++pushes_;
}

void FakeOscarServer::stopReading() {
    std::unique_lock<std::mutex> lock(mutex_);
    stopReading_ = true;
    // A read under way when the word came may take what the client sends next: wait it out.
    readingChanged_.wait(lock, [this] { return readingStopped_ || !serving_; });
}

void FakeOscarServer::closeClient() {
    closeRequested_ = true;
}

void FakeOscarServer::resetClient() {
    // The reset flag is set before the close flag, so by the time serveClient returns on the
    // close, serve already sees the reset.
    resetRequested_ = true;
    closeRequested_ = true;
}

std::vector<Snac> FakeOscarServer::receivedSnacs(uint16_t family, uint16_t subtype) const {
    std::vector<Snac> out;
    for (const Flap& f : received()) {
        if (auto s = parseSnac(f.payload);
            s && f.channel == 2 && s->family == family && s->subtype == subtype) {
            out.push_back(*s);
        }
    }
    return out;
}

size_t FakeOscarServer::receivedCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_.size();
}

void FakeOscarServer::serve() {
    while (!stop_) {
        // Wait for a client, a little at a time so that the destructor is never kept waiting.
        const int fd = acceptUntilStopped(listenFd_, stop_);
        if (fd < 0) {
            return;
        }
        if (refusing_) {
            refuse(fd);
            ++refused_;
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            serving_ = true;
        }
        serveClient(fd);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            serving_ = false;
            // Cleared so the next client is read from the start; the notify also wakes a
            // stopReading caller that waits for serving_ to turn false.
            readingStopped_ = false;
        }
        readingChanged_.notify_all();
        // exchange clears the request, so only this connection ends with a reset.
        const bool reset = resetRequested_.exchange(false);
        if (reset) {
            // A zero linger time makes close send a reset instead of the orderly end.
            const linger noLinger{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);
        }
        ::close(fd);
        if (reset) {
            clientReset_ = true;
        }
    }
}

void FakeOscarServer::serveClient(int fd) {
    {
        // What was pushed for an earlier client is not for this one.
        std::lock_guard<std::mutex> lock(mutex_);
        pushed_.clear();
        pushedBytes_.clear();
        // Marking dropped pushes as written keeps pushesWritten true across a reconnect.
        written_ = pushes_.load();
    }
    // A close requested before this client was accepted is dropped.
    closeRequested_ = false;
    accepted_ = true;
    ++connections_;
    send(fd, greeting_);
    std::string stream;
    while (!stop_) {
        std::vector<Reply> pushed;
        std::string bytes;
        uint64_t taken = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pushed.swap(pushed_);
            bytes.swap(pushedBytes_);
            // The count is taken under the same lock as the swap, so written_ never covers a push
            // made after it.
            taken = pushes_;
        }
        send(fd, pushed);
        sendAll(fd, bytes);
        written_ = taken;
        // Checked after the flush, so frames pushed before closeClient still reach the client
        // before the close.
        if (closeRequested_) {
            closeRequested_ = false;
            return;
        }
        if (stopReading_) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                readingStopped_ = true;
            }
            readingChanged_.notify_all();
            // A stuck server still notices a new client: the old one has gone.
            pollfd knock{listenFd_, POLLIN, 0};
            if (::poll(&knock, 1, 5) <= 0) {
                continue;
            }
            // Reading resumes: the old client is read until recv returns 0, and serve then accepts
            // the knocking client.
            std::lock_guard<std::mutex> lock(mutex_);
            stopReading_ = false;
            readingStopped_ = false;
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
        size_t rest = 0;
        // splitFlaps returns the complete frames and sets rest to the bytes of an unfinished frame
        // at the end. With 10 bytes buffered and one 8-byte frame, rest is 2 and erase drops the
        // first 8.
        const std::vector<Flap> frames = splitFlaps(stream, &rest);
        stream.erase(0, stream.size() - rest);
        for (const Flap& f : frames) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                received_.push_back(f);
            }
            // A channel-2 frame whose SNAC does not parse matches no route and gets no answer.
            const auto snac = f.channel == 2 ? parseSnac(f.payload) : std::nullopt;
            for (const Route& r : routes_) {
                const bool match =
                    r.channel == f.channel &&
                    (f.channel != 2 || (snac && snac->family == r.family && snac->subtype == r.subtype));
                if (match) {
                    // The handler runs here on the server thread, and its answer is written before
                    // the next frame is looked at, keeping answers in request order.
                    send(fd, r.handler(f));
                    break;
                }
            }
        }
    }
}

} // namespace kavio::test::oscar
