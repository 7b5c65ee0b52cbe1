/*
 * Runs a loopback listener on a background thread that accepts connections and reads and discards
 * their data. It counts accepted and still-open connections in atomics that the test thread reads.
 */
#include "SilentServer.h"

#include "LoopbackListener.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace kavio::test {

SilentServer::SilentServer() : listenFd_(listenOnLoopback(port_)) {
    thread_ = std::thread([this] { serve(); });
}

SilentServer::~SilentServer() {
    // The serve loop checks this flag after each poll, and poll's 20 ms timeout bounds how long
    // the join waits.
    stopping_ = true;
    thread_.join();
    if (listenFd_ >= 0)
        ::close(listenFd_);
}

void SilentServer::serve() {
    std::vector<int> clients;
    while (!stopping_) {
        std::vector<pollfd> watched{{listenFd_, POLLIN, 0}};
        for (int fd : clients)
            watched.push_back({fd, POLLIN, 0});
        if (::poll(watched.data(), watched.size(), 20) <= 0)
            continue;
        if (watched[0].revents & POLLIN) {
            // A socket accepted here joins the poll set on the next round.
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                clients.push_back(fd);
                ++accepted_;
                ++open_;
            }
        }
        for (size_t i = 1; i < watched.size(); ++i) {
            if (!(watched[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char dropped[4096];
            // Data is dropped. A read of 0 or an error means the client closed, so the socket is
            // closed and no longer counted as open.
            if (::recv(watched[i].fd, dropped, sizeof dropped, 0) > 0)
                continue;
            ::close(watched[i].fd);
            std::erase(clients, watched[i].fd);
            --open_;
        }
    }
    // Sockets still open at stop are closed without lowering open_.
    for (int fd : clients)
        ::close(fd);
}

} // namespace kavio::test
