/*
 * Accepts loopback connections on its own thread and ends each at once, refusing for Reset or
 * closing otherwise, and counts each; the destructor sets stopping_, joins the thread, then closes
 * the listener.
 */
#include "ClosingServer.h"

#include "LoopbackListener.h"

#include <unistd.h>

namespace kavio::test {

ClosingServer::ClosingServer(Manner manner) : manner_(manner), listenFd_(listenOnLoopback(port_)) {
    thread_ = std::thread([this] { serve(); });
}

ClosingServer::~ClosingServer() {
    stopping_ = true;
    thread_.join();
    if (listenFd_ >= 0)
        ::close(listenFd_);
}

void ClosingServer::serve() {
    while (!stopping_) {
        const int fd = acceptUntilStopped(listenFd_, stopping_);
        if (fd < 0)
            continue;
        if (manner_ == Manner::Reset)
            refuse(fd);
        else
            ::close(fd);
        ++accepted_;
    }
}

} // namespace kavio::test
