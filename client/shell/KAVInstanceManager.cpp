#include "KAVInstanceManager.h"

#include "ClientFolder.h"
#include "UniqueFd.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// A request is the parameter's length as four bytes, high byte first, then its bytes.
constexpr std::size_t HeaderBytes = 4;
constexpr char Accepted = '1';
constexpr int RetryPauseMs = 50;
constexpr int ListenBacklog = 8;

KAVInstanceManager* runningGuard = nullptr;

std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

sockaddr_un socketAddress(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return addr;
}

win32::UniqueFd listenAt(const InstancePlaces& places, std::string& error) {
    // Non-blocking: the loop accepts until the queue is empty and must never wait in accept.
    win32::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) {
        error = systemError("cannot create the instance socket");
        return {};
    }
    // We hold the lock, so whatever lies here was left by an instance that died, or by hand.
    const int folder = places.FolderFd.get();
    const char* name = places.SocketName.c_str();
    if (::unlinkat(folder, name, 0) != 0 && errno == EISDIR)
        ::unlinkat(folder, name, AT_REMOVEDIR);
    const sockaddr_un addr = socketAddress(places.SocketAddress());
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        error = errno == EADDRINUSE
                    ? places.SocketFile + " is in the way of the instance socket and could not "
                                          "be removed: remove it, then start KAVIO again"
                    : systemError("cannot listen on " + places.SocketFile);
        return {};
    }
    if (::listen(fd.get(), ListenBacklog) != 0) {
        error = systemError("cannot listen on " + places.SocketFile);
        return {};
    }
    return fd;
}

int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for one poll event on fd until the deadline.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, remainingMs(deadline));
        if (n > 0)
            return (p.revents & events) != 0;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

// The whole request's size once its header is in; nothing when it claims too much.
std::optional<std::size_t> requestSize(std::string_view got) {
    if (got.size() < HeaderBytes)
        return HeaderBytes;
    const auto* h = reinterpret_cast<const unsigned char*>(got.data());
    const std::uint32_t n = (std::uint32_t{h[0]} << 24) | (std::uint32_t{h[1]} << 16) |
                            (std::uint32_t{h[2]} << 8) | std::uint32_t{h[3]};
    if (n > KAVInstanceManager::MaxParamBytes)
        return std::nullopt;
    return HeaderBytes + n;
}

// One later start's connection, from accept to close: reads its request as it comes on the
// loop, answers a complete one and closes; closes unanswered on a malformed length, an early
// end or the time running out. Deletes itself once closed.
class PendingRequest : public QObject {
public:
    PendingRequest(QObject* guard, win32::UniqueFd fd, int timeoutMs, std::function<void()> onComplete)
        : QObject(guard), fd_(std::move(fd)), reader_(fd_.get(), QSocketNotifier::Read),
          onComplete_(std::move(onComplete)) {
        connect(&reader_, &QSocketNotifier::activated, this, &PendingRequest::read);
        timeout_.setSingleShot(true);
        connect(&timeout_, &QTimer::timeout, this, &PendingRequest::close);
        timeout_.start(timeoutMs);
    }

private:
    void read() {
        for (;;) {
            const std::optional<std::size_t> want = requestSize(got_);
            if (!want)
                return close();
            if (got_.size() >= HeaderBytes && got_.size() == *want)
                return answer();
            // Read only what the request may hold, so a sender cannot make us keep more.
            const std::size_t had = got_.size();
            got_.resize(*want);
            const ssize_t r = ::recv(fd_.get(), got_.data() + had, *want - had, 0);
            const int error = errno;
            got_.resize(had + static_cast<std::size_t>(std::max<ssize_t>(r, 0)));
            if (r > 0 || (r < 0 && error == EINTR))
                continue;
            if (r < 0 && (error == EAGAIN || error == EWOULDBLOCK))
                return;
            return close(); // ended or failed before the request was complete
        }
    }

    // The running client does nothing with the text: it only comes to the front.
    void answer() {
        ::send(fd_.get(), &Accepted, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        close();
        onComplete_();
    }

    void close() {
        reader_.setEnabled(false);
        timeout_.stop();
        fd_.reset();
        deleteLater();
    }

    win32::UniqueFd fd_; // closed only after reader_ stops watching it
    QSocketNotifier reader_;
    QTimer timeout_;
    std::function<void()> onComplete_;
    std::string got_;
};

enum class HandOver { Answered, Refused, Retry };

// Whether the listener behind a connected socket runs as this user. A socket another user
// bound where the folder stood open is nobody of ours listening: it gets nothing.
bool peerIsThisUser(int fd) {
    ucred peer{};
    socklen_t len = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 && len == sizeof peer &&
           peer.uid == ::geteuid();
}

// One attempt to hand the parameter over; Retry when nobody of this user listens yet.
HandOver handOnce(const InstancePlaces& places, const std::string& param, Clock::time_point deadline) {
    win32::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0)
        return HandOver::Retry;
    const sockaddr_un addr = socketAddress(places.SocketAddress());
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno != EINPROGRESS && errno != EAGAIN)
            return HandOver::Retry;
        // Someone listens here but does not take the connection in time.
        if (!waitFor(fd.get(), POLLOUT, deadline))
            return HandOver::Refused;
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0)
            return HandOver::Retry;
    }
    if (!peerIsThisUser(fd.get()))
        return HandOver::Retry;

    const std::uint32_t n = static_cast<std::uint32_t>(param.size());
    std::string request{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                        static_cast<char>(n)};
    request += param;
    std::size_t sent = 0;
    while (sent < request.size()) {
        const ssize_t w = ::send(fd.get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (w > 0) {
            sent += static_cast<std::size_t>(w);
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else if (w < 0 && errno == EAGAIN) {
            if (!waitFor(fd.get(), POLLOUT, deadline))
                return HandOver::Refused;
        } else {
            return HandOver::Refused;
        }
    }

    for (;;) {
        if (!waitFor(fd.get(), POLLIN, deadline))
            return HandOver::Refused;
        char reply = 0;
        const ssize_t r = ::recv(fd.get(), &reply, 1, 0);
        if (r == 1)
            return reply == Accepted ? HandOver::Answered : HandOver::Refused;
        if (r < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        return HandOver::Refused;
    }
}

} // namespace

KAVInstanceManager::Claim KAVInstanceManager::Start(const std::string& appFolder, const std::string& param,
                                                    int timeoutMs) {
    Claim claim;
    if (!ClientFolder::Create(appFolder)) {
        claim.FolderError = errno;
        claim.Error = systemError("cannot create " + appFolder);
        return claim;
    }
    InstancePlaces::Lock lock(InstancePlaces::OpenLock(appFolder));
    if (!lock.Folder) {
        claim.FolderError = errno;
        claim.Error = systemError("cannot open " + appFolder);
        return claim;
    }
    InstancePlaces places = InstancePlaces::For(appFolder, claim.Error);
    if (places.Folder.empty())
        return claim;

    const std::string handed = param.substr(0, MaxParamBytes);
    const Clock::time_point started = Clock::now();
    const Clock::time_point deadline = started + std::chrono::milliseconds(timeoutMs);
    const Clock::time_point otherSession = started + std::chrono::milliseconds(SocketWaitMs);
    int locked = InstancePlaces::TryLock(lock);
    while (locked == EWOULDBLOCK) {
        switch (handOnce(places, handed, deadline)) {
        case HandOver::Answered:
            claim.Result = Outcome::HandedOver;
            return claim;
        case HandOver::Refused:
            claim.Result = Outcome::NoAnswer;
            return claim;
        case HandOver::Retry:
            break;
        }
        // Nobody listens here: the running client may still be opening its socket, or may just
        // have ended; one of another session listens where this start does not look.
        locked = InstancePlaces::TryLock(lock);
        if (locked != EWOULDBLOCK)
            break;
        if (remainingMs(deadline) == 0 || Clock::now() >= otherSession) {
            claim.Result = Outcome::OtherSession;
            return claim;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(RetryPauseMs, remainingMs(deadline))));
    }
    if (locked != 0) {
        errno = locked;
        claim.Error = systemError("cannot lock " + appFolder);
        return claim;
    }
    // A lock file that earlier guards held means nothing now; it goes, lest it be taken for one.
    ::unlinkat(lock.Folder.get(), InstancePlaces::OldLockName, 0);

    win32::UniqueFd listener = listenAt(places, claim.Error);
    if (!listener)
        return claim;
    claim.Result = Outcome::FirstInstance;
    claim.Guard.reset(new KAVInstanceManager(std::move(lock), std::move(listener), std::move(places)));
    return claim;
}

KAVInstanceManager::KAVInstanceManager(InstancePlaces::Lock lock, win32::UniqueFd listener,
                                       InstancePlaces places)
    : lock_(std::move(lock)), listenFd_(std::move(listener)), places_(std::move(places)) {}

KAVInstanceManager::~KAVInstanceManager() {
    if (runningGuard == this)
        runningGuard = nullptr;
    listener_.reset();
    listenFd_.reset();
    // Still under the lock: nobody else can have bound the socket file in the meantime.
    ::unlinkat(places_.FolderFd.get(), places_.SocketName.c_str(), 0);
    lock_.Release();
    // Connections still waiting for their request are children: they close, unanswered, with
    // the QObject.
}

bool KAVInstanceManager::Serve(int requestTimeoutMs) {
    if (listener_)
        return true;
    if (!listenFd_)
        return false;
    requestTimeoutMs_ = requestTimeoutMs;
    listener_ = std::make_unique<QSocketNotifier>(listenFd_.get(), QSocketNotifier::Read);
    connect(listener_.get(), &QSocketNotifier::activated, this, &KAVInstanceManager::acceptConnections);
    runningGuard = this;
    return true;
}

KAVInstanceManager* KAVInstanceManager::Running() {
    return runningGuard;
}

void KAVInstanceManager::acceptConnections() {
    for (;;) {
        win32::UniqueFd fd(::accept4(listenFd_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (fd) {
            new PendingRequest(this, std::move(fd), requestTimeoutMs_, [this] { raiseInstance(); });
            continue;
        }
        // A start that gave up while queued is no reason to stop; anything else waits for the next turn.
        if (errno != EINTR && errno != ECONNABORTED)
            return;
    }
}

void KAVInstanceManager::raiseInstance() {
    if (OnInstance) {
        const auto event = OnInstance;
        event();
    }
}
