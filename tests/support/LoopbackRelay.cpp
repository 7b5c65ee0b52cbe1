/*
 * Runs the relay's loop on its own thread: each turn serve polls the listener and, for every
 * client and server pair, only the ends whose way may pass bytes now, then carries what arrived
 * and closes a pair whole once either end ends. Pacing lives in per-way counters: allowance turns
 * the rate and the time since the pace began into bytes earned minus bytes passed, forgetIdleTime
 * caps unused credit at one second, and a rate change restarts every way. Tests steer it only
 * through atomics the loop reads each turn.
 */
#include "LoopbackRelay.h"

#include "LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace kavio::test {

namespace {

// The most one read takes.
constexpr size_t kReadMost = 4096;
// A paced relay's receive buffers: as small as the kernel allows.
constexpr int kPacedReceiveBuffer = 1;

// The kernel raises a size this small to its own minimum.
void receiveIntoSmallBuffer(int fd) {
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kPacedReceiveBuffer, sizeof kPacedReceiveBuffer);
}

} // namespace

LoopbackRelay::LoopbackRelay(int serverPort, Clock clock)
    : listenFd_(listenOnLoopback(port_)), serverPort_(serverPort), clock_(std::move(clock)) {
    // Accepted connections take the listener's buffer size.
    if (clock_ && listenFd_ >= 0)
        receiveIntoSmallBuffer(listenFd_);
    // Started last, once every member the loop reads is set.
    thread_ = std::thread([this] { serve(); });
}

LoopbackRelay::~LoopbackRelay() {
    stopping_ = true;
    // serve checks stopping_ each turn and polls for at most 5 ms, so the join returns promptly.
    thread_.join();
    if (listenFd_ >= 0)
        ::close(listenFd_);
}

int LoopbackRelay::connectToServer() const {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (clock_)
        receiveIntoSmallBuffer(fd);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // Read at connect time, so a forwardTo made before the first client still takes effect.
    a.sin_port = htons(static_cast<uint16_t>(serverPort_.load()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
        return fd;
    ::close(fd);
    return -1;
}

size_t LoopbackRelay::allowance(const Way& way, uint64_t now) const {
    const int rate = pacedAt_;
    if (rate == 0)
        return kReadMost;
    const uint64_t earned = static_cast<uint64_t>(rate) * (now - way.since) / 1000;
    // At 1000 bytes a second, 250 ms after the pace began, 250 bytes are earned; with 100 passed
    // the allowance is 150. If passed exceeds earned the inner min gives 0, and 4096 caps it.
    return static_cast<size_t>(std::min<uint64_t>(earned - std::min(earned, way.passed), kReadMost));
}

void LoopbackRelay::forgetIdleTime(Way& way, uint64_t now) const {
    const auto second = static_cast<uint64_t>(pacedAt_.load());
    const uint64_t earned = second * (now - way.since) / 1000;
    // At 1000 bytes a second after 3000 ms with 500 passed, earned 3000 exceeds 1500, so passed
    // becomes 2000 and only one second's worth, 1000 bytes, remains to send at once.
    if (second > 0 && earned > way.passed + second)
        way.passed = earned - second;
}

bool LoopbackRelay::carry(Pair& pair, int from, uint64_t now) {
    Way& way = from == pair.client ? pair.toServer : pair.toClient;
    const size_t most = allowance(way, now);
    // Nothing may pass yet: the end is left unread, and still counts as open.
    if (most == 0)
        return true;
    char bytes[kReadMost];
    const ssize_t n = ::recv(from, bytes, most, 0);
    if (n <= 0)
        return false;
    way.passed += static_cast<uint64_t>(n);
    // After stopPassing the bytes are still read and counted, then dropped.
    if (pair.passing)
        sendAll(from == pair.client ? pair.server : pair.client, std::string(bytes, static_cast<size_t>(n)));
    return true;
}

void LoopbackRelay::serve() {
    std::vector<Pair> pairs;
    while (!stopping_) {
        const uint64_t now = clock_ ? clock_() : 0;
        // Only pairs open now stop passing; pairs accepted later start with passing true.
        if (stopRequested_.exchange(false)) {
            for (Pair& pair : pairs)
                pair.passing = false;
        }
        // pacedAt_ changes only here, after which pacing() reports the new rate.
        if (rate_.load() != pacedAt_.load()) {
            // A new pace begins now for every way.
            pacedAt_ = rate_.load();
            for (Pair& pair : pairs)
                pair.toServer = pair.toClient = {now, 0};
        }
        // An end whose way may pass nothing now is not read, so its bytes wait in the kernel.
        std::vector<pollfd> watched{{listenFd_, POLLIN, 0}};
        for (Pair& pair : pairs) {
            forgetIdleTime(pair.toServer, now);
            forgetIdleTime(pair.toClient, now);
            const auto events = [&](const Way& way) { return allowance(way, now) > 0 ? POLLIN : 0; };
            watched.push_back({pair.client, static_cast<short>(events(pair.toServer)), 0});
            watched.push_back({pair.server, static_cast<short>(events(pair.toClient)), 0});
        }
        // A turn where nothing was ready, timeout included, means all allowed bytes were passed by
        // now.
        if (::poll(watched.data(), watched.size(), 5) <= 0) {
            caughtUpTo_ = now;
            continue;
        }
        // Pairs in the order they were watched; a closed one is closed whole.
        std::vector<Pair> kept;
        for (size_t i = 0; i < pairs.size(); ++i) {
            Pair& pair = pairs[i];
            bool open = true;
            // watched[0] is the listener, so pair i's client end sits at 1 + 2i and its server end
            // at 2 + 2i; once one end fails the other is not carried.
            for (const pollfd& end : {watched[1 + 2 * i], watched[2 + 2 * i]}) {
                // An end not read now that hangs up or fails is gone all the same.
                if (open && (end.revents & (POLLIN | POLLHUP | POLLERR)))
                    open = end.events != 0 && carry(pair, end.fd, now);
            }
            if (open) {
                kept.push_back(pair);
            } else {
                ::close(pair.client);
                ::close(pair.server);
            }
        }
        pairs.swap(kept);
        // Accepting after the pairs are walked keeps the new pair out of this turn's index mapping
        // into watched.
        if (watched[0].revents & POLLIN) {
            const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            ++accepted_;
            const int server = connectToServer();
            // The client gets a reset, as from a host whose service is down; it is still counted
            // in accepted_.
            if (server < 0) {
                refuse(client);
                continue;
            }
            pairs.push_back({client, server, true, {now, 0}, {now, 0}});
        }
    }
    // Pairs still open at stop are closed here.
    for (const Pair& pair : pairs) {
        ::close(pair.client);
        ::close(pair.server);
    }
}

} // namespace kavio::test
