/*
 * Drives a non-blocking TCP socket through the loop, which keys each socket; interest() turns its
 * state and armed flags into the epoll events the loop watches. On readiness, serve looks the
 * socket up by key and first settles a pending connect. It then reports data or the peer's close,
 * then room to write, each as a window message through notify. Reads are disarmed after each
 * FD_READ until recv rearms them, and writes are armed only by a send the kernel refused or cut
 * short.
 */
#include "AsyncSocket.h"

#include <sys/epoll.h>
#include <sys/socket.h>

#include <cerrno>

namespace win32 {

std::unique_ptr<AsyncSocket> AsyncSocket::create(EventLoop& loop) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<AsyncSocket>(new AsyncSocket(loop, fd));
}

AsyncSocket::AsyncSocket(EventLoop& loop, int fd) : loop_(&loop), fd_(fd) {
    // The loop hands the key, not the pointer, back to serve, so a socket freed in the meantime is
    // found missing there.
    key_ = loop.addSocket(this);
}

AsyncSocket::~AsyncSocket() {
    close();
}

void AsyncSocket::close() {
    // Bytes the peer sent that nobody read would make the kernel reset the connection at the
    // close, and a reset throws away what is still queued to go out (a goodbye the peer should
    // read); read them first, so the close is an orderly one after what was sent.
    if (fd_.valid()) {
        char unread[4096];
        for (int i = 0; i < kMostUnreadReads; ++i) {
            const ssize_t n = ::recv(fd_.get(), unread, sizeof unread, MSG_DONTWAIT);
            if (n <= 0)
                break;
        }
    }
    if (loop_ && key_) {
        // The loop gets the descriptor only while registered_ says it is being watched; otherwise
        // it gets -1.
        loop_->removeSocket(key_, registered_ ? fd_.get() : -1);
        key_ = 0;
    }
    registered_ = false;
    fd_.reset();
    // Failed makes interest() return 0 and makes serve skip the socket.
    state_ = State::Failed;
}

bool AsyncSocket::asyncSelect(WindowHandle window, uint32_t message, uint32_t events) {
    if (!fd_.valid() || !loop_) {
        errno = EBADF;
        return false;
    }
    if (!loop_->isWindow(window)) {
        errno = EINVAL;
        return false;
    }
    window_ = window;
    message_ = message;
    events_ = events;
    return true;
}

int AsyncSocket::connect(const sockaddr_in& address) {
    if (!fd_.valid())
        return EBADF;
    int rc;
    do {
        rc = ::connect(fd_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (rc < 0 && errno == EINTR);
    // EINPROGRESS is the usual answer of a non-blocking connect; any other errno is returned as it
    // is.
    if (rc < 0 && errno != EINPROGRESS)
        return errno;
    // Also a connect that ended at once reports through FD_CONNECT, as the window system did.
    state_ = State::Connecting;
    updateInterest();
    return 0;
}

long AsyncSocket::send(const void* data, size_t size) {
    if (!fd_.valid()) {
        errno = EBADF;
        return -1;
    }
    ssize_t n;
    do {
        n = ::send(fd_.get(), data, size, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if ((n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) || (n >= 0 && static_cast<size_t>(n) < size)) {
        // errno is saved around updateInterest, so the caller still sees the send's EAGAIN.
        int saved = errno;
        writeArmed_ = true;
        updateInterest();
        errno = saved;
    }
    return n;
}

long AsyncSocket::recv(void* buffer, size_t size) {
    if (!fd_.valid()) {
        errno = EBADF;
        return -1;
    }
    ssize_t n;
    do {
        n = ::recv(fd_.get(), buffer, size, 0);
    } while (n < 0 && errno == EINTR);
    int saved = errno;
    // Any recv, even one that fails, rearms FD_READ.
    if (!readArmed_) {
        readArmed_ = true;
        updateInterest();
    }
    errno = saved;
    return n;
}

uint32_t AsyncSocket::interest() const {
    if (!fd_.valid())
        return 0;
    switch (state_) {
    case State::Connecting:
        return EPOLLOUT;
    case State::Connected:
        // A connected socket with reads armed that also wants to write watches EPOLLIN, EPOLLRDHUP
        // and EPOLLOUT. After FD_CLOSE, only EPOLLOUT can remain, once a later send arms it.
        return (readArmed_ && !closeSeen_ ? EPOLLIN | EPOLLRDHUP : 0u) | (writeArmed_ ? EPOLLOUT : 0u);
    default:
        return 0;
    }
}

void AsyncSocket::updateInterest() {
    if (loop_ && key_)
        loop_->watch(fd_.get(), key_, interest(), registered_);
}

void AsyncSocket::notify(uint32_t event, int error) {
    if (loop_ && window_ && (events_ & event))
        loop_->sendMessage(window_, message_, static_cast<uintptr_t>(fd_.get()),
                           makeSelectReply(event, error));
}

void AsyncSocket::serve(EventLoop& loop, uint64_t key, uint32_t epollEvents) {
    AsyncSocket* s = loop.findSocket(key);
    if (!s || !s->fd_.valid())
        return;

    if (s->state_ == State::Connecting) {
        int error = 0;
        socklen_t len = sizeof error;
        // SO_ERROR gives the connect's outcome, where 0 means connected.
        if (::getsockopt(s->fd_.get(), SOL_SOCKET, SO_ERROR, &error, &len) != 0)
            error = errno;
        s->state_ = error ? State::Failed : State::Connected;
        s->updateInterest();
        s->notify(FD_CONNECT, error);
        return; // reads and writes are looked at on the next turn
    }
    if (s->state_ != State::Connected)
        return;

    const uint32_t inbound = EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR;
    if (s->readArmed_ && !s->closeSeen_ && (epollEvents & inbound)) {
        char probe;
        // MSG_PEEK leaves the byte for the owner's recv, and 0 from it means the peer closed with
        // nothing left unread.
        ssize_t n = ::recv(s->fd_.get(), &probe, 1, MSG_PEEK);
        if (n > 0) {
            // Until the owner reads, no further FD_READ.
            s->readArmed_ = false;
            s->updateInterest();
            s->notify(FD_READ, 0);
        } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            // Only once everything sent before the close has been read.
            int error = n == 0 ? 0 : errno;
            s->closeSeen_ = true;
            s->writeArmed_ = false;
            s->updateInterest();
            s->notify(FD_CLOSE, error);
            return;
        }
        // notify may have run the owner's handler, which can close or free the socket, so the
        // socket is looked up again.
        s = loop.findSocket(key);
        if (!s || !s->fd_.valid() || s->state_ != State::Connected)
            return;
    }

    if (s->writeArmed_ && (epollEvents & (EPOLLOUT | EPOLLERR | EPOLLHUP))) {
        int error = 0;
        // The pending socket error goes with FD_WRITE when epoll reported EPOLLERR.
        if (epollEvents & EPOLLERR) {
            socklen_t len = sizeof error;
            ::getsockopt(s->fd_.get(), SOL_SOCKET, SO_ERROR, &error, &len);
        }
        // Writes stay disarmed until another send comes up short.
        s->writeArmed_ = false;
        s->updateInterest();
        s->notify(FD_WRITE, error);
    }
}

} // namespace win32
