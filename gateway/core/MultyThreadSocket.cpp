/*
 * Wraps one non-blocking socket of the calling thread's event loop. create ties it to that loop.
 * connect stores the target, and start registers the handle with the listener, selects events on
 * the window, then either connects at once to a dotted address or starts a host look-up, which
 * connectResolved finishes on WM_READY_CONNECT. send queues what the kernel refuses, OnWriteReady
 * drains that queue in order, and close undoes the registration.
 */
#include "MultyThreadSocket.h"

#include "EventWndProc.h"
#include "OrbiListener.h"

#include <arpa/inet.h>

#include <cerrno>

namespace {

// A host name may have at most 99 bytes.
constexpr size_t kMaxHost = 99;
constexpr uint32_t kSelectedEvents =
    win32::FD_READ | win32::FD_WRITE | win32::FD_OOB | win32::FD_CONNECT | win32::FD_CLOSE;

} // namespace

CMultyThreadSocket::~CMultyThreadSocket() {
    close();
}

bool CMultyThreadSocket::create() {
    close();
    // The last error starts over with each new socket.
    error = 0;
    loop = win32::EventLoop::current();
    if (!loop)
        return false;
    socket = win32::AsyncSocket::create(*loop);
    return socket != nullptr;
}

bool CMultyThreadSocket::connect(const std::string& name, uint16_t portNumber) {
    port = portNumber;
    if (name.size() > kMaxHost)
        return false;
    host = name;
    return start();
}

bool CMultyThreadSocket::start() {
    if (!socket || !loop)
        return false;
    // Kept so that close unregisters exactly the handle the listener was given.
    registeredHandle = socket->handle();
    COrbiListener::registerSocket(registeredHandle, this);
    if (!socket->asyncSelect(window, WM_SOCKET, kSelectedEvents))
        return false;
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // inet_pton returns 1 only for a valid dotted address; anything else is treated as a name to
    // look up.
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1) {
        error = socket->connect(address);
        return error == 0;
    }
    // The look-up answers on the window with WM_READY_CONNECT; a handle of 0 means it did not
    // start.
    lookupHandle = loop->lookupHost(window, WM_READY_CONNECT, host);
    return lookupHandle != 0;
}

int CMultyThreadSocket::connectResolved() {
    if (!socket || !loop)
        return EBADF;
    std::optional<in_addr> resolved = loop->lookupResult(lookupHandle);
    if (!resolved)
        return win32::kHostNotFound;
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr = *resolved;
    return socket->connect(address);
}

void CMultyThreadSocket::close() {
    // Unregisters before the socket is released, so the listener routes no more notifications to
    // this sink.
    if (registeredHandle >= 0) {
        COrbiListener::unregisterSocket(registeredHandle, this);
        registeredHandle = -1;
    }
    socket.reset();
    connected = false;
    pending.clear();
    pendingOffset = 0;
}

int CMultyThreadSocket::send(const uint8_t* bytes, int length) {
    if (!socket) {
        errno = EBADF;
        return -1;
    }
    if (length <= 0)
        return 0;
    // With bytes already queued, new bytes must queue behind them, since sending them now would
    // put them ahead.
    if (pendingBytes() > 0) {
        if (pendingBytes() + static_cast<size_t>(length) > kMaxPending) {
            errno = ENOBUFS;
            return -1;
        }
        // What has gone out is dropped first, so the vector holds no more than the queue.
        pending.erase(pending.begin(), pending.begin() + static_cast<long>(pendingOffset));
        pendingOffset = 0;
        pending.insert(pending.end(), bytes, bytes + length);
        return length;
    }
    long n = socket->send(bytes, static_cast<size_t>(length));
    if (n < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return -1;
        n = 0; // a full send buffer: all of it waits for write readiness
    }
    // A partial send queues the remainder, and the caller still sees the full length.
    if (n < length) {
        if (static_cast<size_t>(length - n) > kMaxPending) {
            errno = ENOBUFS;
            return -1;
        }
        pending.assign(bytes + n, bytes + length);
        pendingOffset = 0;
    }
    return length;
}

int CMultyThreadSocket::OnWriteReady() {
    // Loops until the queue is empty or the kernel takes no more; on EAGAIN the rest waits for the
    // next readiness.
    while (socket && pendingBytes() > 0) {
        long n = socket->send(pending.data() + pendingOffset, pendingBytes());
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : errno;
        pendingOffset += static_cast<size_t>(n);
    }
    // Also reached when the socket is gone, which drops the queue.
    pending.clear();
    pendingOffset = 0;
    return 0;
}

int CMultyThreadSocket::recv(uint8_t* buffer, int size) {
    if (!socket)
        return -2;
    long n = socket->recv(buffer, static_cast<size_t>(size));
    // ENOTSOCK and EBADF mean the socket itself is gone and are reported like a missing socket;
    // EAGAIN and every other error give -1.
    if (n < 0)
        return errno == ENOTSOCK || errno == EBADF ? -2 : -1;
    return static_cast<int>(n);
}
