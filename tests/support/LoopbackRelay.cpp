#include "LoopbackRelay.h"

#include "LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace kavio::test {

namespace {

int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

} // namespace

LoopbackRelay::LoopbackRelay(int serverPort) : listenFd_(listenOnLoopback(port_)), serverPort_(serverPort) {
    thread_ = std::thread([this] { serve(); });
}

LoopbackRelay::~LoopbackRelay() {
    stopping_ = true;
    thread_.join();
    if (listenFd_ >= 0)
        ::close(listenFd_);
}

bool LoopbackRelay::carry(Pair& pair, int from) {
    char bytes[4096];
    const ssize_t n = ::recv(from, bytes, sizeof bytes, 0);
    if (n <= 0)
        return false;
    if (pair.passing)
        sendAll(from == pair.client ? pair.server : pair.client, std::string(bytes, static_cast<size_t>(n)));
    return true;
}

void LoopbackRelay::serve() {
    std::vector<Pair> pairs;
    while (!stopping_) {
        if (stopRequested_.exchange(false)) {
            for (Pair& pair : pairs)
                pair.passing = false;
        }
        std::vector<pollfd> watched{{listenFd_, POLLIN, 0}};
        for (const Pair& pair : pairs) {
            watched.push_back({pair.client, POLLIN, 0});
            watched.push_back({pair.server, POLLIN, 0});
        }
        if (::poll(watched.data(), watched.size(), 5) <= 0)
            continue;
        // Pairs in the order they were watched; a closed one is closed whole.
        std::vector<Pair> kept;
        for (size_t i = 0; i < pairs.size(); ++i) {
            Pair& pair = pairs[i];
            bool open = true;
            for (const pollfd& end : {watched[1 + 2 * i], watched[2 + 2 * i]}) {
                if (open && (end.revents & (POLLIN | POLLHUP | POLLERR)))
                    open = carry(pair, end.fd);
            }
            if (open) {
                kept.push_back(pair);
            } else {
                ::close(pair.client);
                ::close(pair.server);
            }
        }
        pairs.swap(kept);
        if (watched[0].revents & POLLIN) {
            const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            ++accepted_;
            const int server = connectTo(serverPort_);
            if (server < 0) {
                refuse(client);
                continue;
            }
            pairs.push_back({client, server, true});
        }
    }
    for (const Pair& pair : pairs) {
        ::close(pair.client);
        ::close(pair.server);
    }
}

} // namespace kavio::test
