#include "KAVInstanceManager.h"

#include "UniqueFd.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// A request is the parameter's length as four bytes, high byte first, then its bytes.
constexpr std::size_t HeaderBytes = 4;
constexpr char Accepted = '1';
// A later start that connects but never finishes its request is dropped after this long.
constexpr int RequestTimeoutMs = KAVInstanceManager::HandOverTimeoutMs;
constexpr int RetryPauseMs = 50;

KAVInstanceManager* runningGuard = nullptr;

std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// A folder we may keep a socket in: a real directory (no link), ours, closed to others.
bool privateFolder(const std::string& dir) {
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

std::string fallbackFolder(std::string& error) {
    const std::string dir = "/tmp/kavio-" + std::to_string(::geteuid());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = systemError("cannot create " + dir);
        return {};
    }
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        error = dir + " is not a folder of this user";
        return {};
    }
    // Ours but opened up by hand: close it again rather than give up.
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) {
        error = systemError("cannot restrict " + dir);
        return {};
    }
    return dir;
}

// The client folder as one stable name, whatever trailing separator or link led to it.
std::string folderKey(const std::string& appFolder) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(appFolder, ec);
    if (ec)
        p = std::filesystem::absolute(appFolder, ec);
    std::string key = p.lexically_normal().string();
    while (key.size() > 1 && key.back() == '/')
        key.pop_back();
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha256);
    return digest.toHex().left(16).toStdString();
}

bool fitsSocketAddress(const std::string& path) {
    return path.size() < sizeof(sockaddr_un{}.sun_path);
}

sockaddr_un socketAddress(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return addr;
}

// flock without waiting: true when this open file now holds the lock.
bool tryLock(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

int listenAt(const std::string& path, std::string& error) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = systemError("cannot create the instance socket");
        return -1;
    }
    // We hold the lock, so whatever lies here was left by an instance that died.
    ::unlink(path.c_str());
    const sockaddr_un addr = socketAddress(path);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0) {
        error = systemError("cannot listen on " + path);
        ::close(fd);
        return -1;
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
std::optional<std::size_t> requestSize(const QByteArray& got) {
    if (static_cast<std::size_t>(got.size()) < HeaderBytes)
        return HeaderBytes;
    const auto* h = reinterpret_cast<const unsigned char*>(got.constData());
    const std::uint32_t n = (std::uint32_t{h[0]} << 24) | (std::uint32_t{h[1]} << 16) |
                            (std::uint32_t{h[2]} << 8) | std::uint32_t{h[3]};
    if (n > KAVInstanceManager::MaxParamBytes)
        return std::nullopt;
    return HeaderBytes + n;
}

enum class HandOver { Answered, Refused, Retry };

// One attempt to hand the parameter over; Retry when nobody listens yet.
HandOver handOnce(const std::string& socketFile, const std::string& param, Clock::time_point deadline) {
    win32::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0)
        return HandOver::Retry;
    const sockaddr_un addr = socketAddress(socketFile);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno != EINPROGRESS && errno != EAGAIN)
            return HandOver::Retry;
        if (!waitFor(fd.get(), POLLOUT, deadline))
            return HandOver::Retry;
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0)
            return HandOver::Retry;
    }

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

InstancePlaces KAVInstanceManager::PlacesFor(const std::string& appFolder, std::string& error) {
    std::string dir;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && privateFolder(runtime))
        dir = runtime;
    const std::string base = "/kavio5-" + folderKey(appFolder);
    if (dir.empty() || !fitsSocketAddress(dir + base + ".sock")) {
        dir = fallbackFolder(error);
        if (dir.empty())
            return {};
    }
    if (!fitsSocketAddress(dir + base + ".sock")) {
        error = "instance socket path too long in " + dir;
        return {};
    }
    return {dir, dir + base + ".lock", dir + base + ".sock"};
}

KAVInstanceManager::Claim KAVInstanceManager::Start(const std::string& appFolder, const std::string& param,
                                                    int timeoutMs) {
    Claim claim;
    InstancePlaces places = PlacesFor(appFolder, claim.Error);
    if (places.Folder.empty())
        return claim;

    win32::UniqueFd lock(::open(places.LockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (lock.get() < 0) {
        claim.Error = systemError("cannot open " + places.LockFile);
        return claim;
    }

    const std::string handed = param.substr(0, MaxParamBytes);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool first = tryLock(lock.get());
    while (!first) {
        switch (handOnce(places.SocketFile, handed, deadline)) {
        case HandOver::Answered:
            claim.Result = Outcome::HandedOver;
            return claim;
        case HandOver::Refused:
            claim.Result = Outcome::NoAnswer;
            return claim;
        case HandOver::Retry:
            break;
        }
        // The running client may still be opening its socket, or may just have ended.
        first = tryLock(lock.get());
        if (first)
            break;
        if (remainingMs(deadline) == 0) {
            claim.Result = Outcome::NoAnswer;
            return claim;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(RetryPauseMs, remainingMs(deadline))));
    }

    const int listenFd = listenAt(places.SocketFile, claim.Error);
    if (listenFd < 0)
        return claim;
    claim.Result = Outcome::FirstInstance;
    claim.Guard.reset(new KAVInstanceManager(lock.release(), listenFd, std::move(places)));
    return claim;
}

KAVInstanceManager::KAVInstanceManager(int lockFd, int listenFd, InstancePlaces places)
    : lockFd_(lockFd), listenFd_(listenFd), places_(std::move(places)) {}

KAVInstanceManager::~KAVInstanceManager() {
    if (runningGuard == this)
        runningGuard = nullptr;
    server_.reset();
    if (listenFd_ >= 0)
        ::close(listenFd_);
    // Still under the lock: nobody else can have bound the socket file in the meantime.
    ::unlink(places_.SocketFile.c_str());
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

bool KAVInstanceManager::Serve() {
    if (server_)
        return true;
    if (listenFd_ < 0)
        return false;
    auto server = std::make_unique<QLocalServer>();
    if (!server->listen(static_cast<qintptr>(listenFd_)))
        return false;
    listenFd_ = -1; // the server owns it now
    server_ = std::move(server);
    connect(server_.get(), &QLocalServer::newConnection, this, &KAVInstanceManager::acceptConnections);
    runningGuard = this;
    return true;
}

KAVInstanceManager* KAVInstanceManager::Running() {
    return runningGuard;
}

void KAVInstanceManager::acceptConnections() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        auto request = std::make_shared<Request>();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this,
                [this, socket, request] { readRequest(socket, *request); });
        QTimer::singleShot(RequestTimeoutMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        readRequest(socket, *request);
    }
}

void KAVInstanceManager::readRequest(QLocalSocket* socket, Request& request) {
    if (request.Answered)
        return;
    QByteArray& got = request.Bytes;
    for (;;) {
        const std::optional<std::size_t> want = requestSize(got);
        if (!want) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        if (static_cast<std::size_t>(got.size()) >= HeaderBytes &&
            static_cast<std::size_t>(got.size()) == *want)
            break;
        if (socket->bytesAvailable() <= 0)
            return;
        // Read only what the request may hold, so a sender cannot make us keep more.
        got += socket->read(static_cast<qint64>(*want - static_cast<std::size_t>(got.size())));
    }

    // The running client does nothing with the text: it only comes to the front.
    request = Request{};
    request.Answered = true;
    socket->write(&Accepted, 1);
    socket->flush();
    socket->disconnectFromServer();
    if (OnInstance) {
        const auto event = OnInstance;
        event();
    }
}
