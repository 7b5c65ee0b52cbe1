/*
 * Serves a loopback proxy for tests, one client at a time, on a thread started by the constructor.
 * serve accepts a client and runs the handshake for the configured kind (HTTP CONNECT, SOCKS4 or
 * SOCKS5). The handshake records the target and credentials the client sent and connects to that
 * target over IPv4. relay then copies bytes both ways until either side closes or the proxy stops.
 * Only handshakes that yield a target connection are added to connections_, which is the one piece
 * of state shared with the test thread and is guarded by mutex_. Every handshake read goes through
 * readExactly.
 */
#include "FakeProxyServer.h"

#include "LoopbackListener.h"
#include "MimeReader.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

namespace kavio::test {

namespace {

constexpr unsigned char kSocks4Version = 4;
constexpr unsigned char kSocks5Version = 5;
constexpr unsigned char kSocksConnect = 1;
constexpr unsigned char kSocks4Granted = 0x5A;
constexpr unsigned char kSocks4Refused = 0x5B;
constexpr unsigned char kSocks5NoLogin = 0x00;
constexpr unsigned char kSocks5UserPassword = 0x02;
constexpr unsigned char kSocks5NoMethod = 0xFF;
constexpr unsigned char kSocks5LoginVersion = 1;
constexpr unsigned char kSocks5AddressV4 = 1;
constexpr unsigned char kSocks5AddressName = 3;
// The HTTP head is read byte by byte and given up once it exceeds this size without a blank line.
constexpr size_t kMaxHead = 8192;

int connectTo(const std::string& address, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    const std::string ip = address == "localhost" ? "127.0.0.1" : address;
    if (fd < 0 || ::inet_pton(AF_INET, ip.c_str(), &a.sin_addr) != 1 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

FakeProxyServer::FakeProxyServer(ProxyKind kind, std::string user, std::string password)
    : kind_(kind), user_(std::move(user)), password_(std::move(password)) {
    // Ignores SIGPIPE for the whole process, so writing to a client or target that has closed
    // fails with an error instead of ending the test run.
    std::signal(SIGPIPE, SIG_IGN);
    listenFd_ = listenOnLoopback(port_);
    if (listenFd_ < 0)
        throw std::runtime_error("fake proxy: listen");
    thread_ = std::thread([this] { serve(); });
}

// serve checks stopping_ between its short waits, so the join returns soon after the flag is set.
FakeProxyServer::~FakeProxyServer() {
    stopping_ = true;
    thread_.join();
    ::close(listenFd_);
}

std::vector<ProxiedConnection> FakeProxyServer::connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

void FakeProxyServer::serve() {
    while (!stopping_) {
        const int fd = acceptUntilStopped(listenFd_, stopping_);
        if (fd < 0)
            return;
        ProxiedConnection record;
        const int target = handshake(fd, record);
        // The record is published before relaying, so tests can see the connection while bytes
        // still flow. A failed handshake only closes the client.
        if (target >= 0) {
            {
                std::lock_guard lock(mutex_);
                connections_.push_back(record);
            }
            relay(fd, target);
            ::close(target);
        }
        ::close(fd);
    }
}

// Polls in 20 ms steps so stopping_ ends any wait. Returns true only when all size bytes arrived;
// a close, an error or a stop returns false.
bool FakeProxyServer::readExactly(int fd, void* data, size_t size) {
    auto* bytes = static_cast<char*>(data);
    size_t got = 0;
    while (got < size && !stopping_) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const ssize_t n = ::recv(fd, bytes + got, size - got, 0);
        if (n <= 0)
            return false;
        got += static_cast<size_t>(n);
    }
    return got == size;
}

int FakeProxyServer::handshake(int fd, ProxiedConnection& record) {
    switch (kind_) {
    case ProxyKind::HttpConnect:
        return httpConnect(fd, record);
    case ProxyKind::Socks4:
        return socks4(fd, record);
    case ProxyKind::Socks5:
        return socks5(fd, record);
    }
    return -1;
}

int FakeProxyServer::httpConnect(int fd, ProxiedConnection& record) {
    std::string head;
    // One byte at a time, so no byte after the blank line is consumed: those bytes belong to the
    // tunnel.
    while (head.find("\r\n\r\n") == std::string::npos) {
        char c;
        if (head.size() > kMaxHead || !readExactly(fd, &c, 1))
            return -1;
        head += c;
    }
    // "CONNECT host:port HTTP/1.1"
    const size_t space = head.find(' ');
    const size_t end = head.find(' ', space + 1);
    if (head.compare(0, space, "CONNECT") != 0 || end == std::string::npos)
        return -1;
    record.target = head.substr(space + 1, end - space - 1);
    const std::string authorization = "\r\nProxy-Authorization: Basic ";
    if (const size_t at = head.find(authorization); at != std::string::npos) {
        const size_t from = at + authorization.size();
        const std::string login = DecodeBase64(head.substr(from, head.find("\r\n", from) - from));
        // The decoded value is "user:password": the user is the part before the first colon and
        // the password is the rest. Without a colon, the whole value is the user and the password
        // is empty.
        record.user = login.substr(0, login.find(':'));
        record.password = login.find(':') == std::string::npos ? "" : login.substr(login.find(':') + 1);
    }
    // With no user configured, any credentials (or none) pass.
    if (!user_.empty() && (record.user != user_ || record.password != password_)) {
        sendAll(fd,
                "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"fake\"\r\n"
                "Content-Length: 0\r\n\r\n");
        return -1;
    }
    // The target is split at its last colon, so "localhost:5190" connects to localhost on port
    // 5190.
    const size_t colon = record.target.rfind(':');
    const int target = connectTo(record.target.substr(0, colon), std::stoi(record.target.substr(colon + 1)));
    sendAll(fd,
            target >= 0 ? "HTTP/1.1 200 Connection established\r\n\r\n" : "HTTP/1.1 502 Bad Gateway\r\n\r\n");
    return target;
}

// Reads the 8-byte request (version, command, big-endian port, IPv4 address), then a
// NUL-terminated user id capped at 255 characters. Replies with a null first byte and 0x5A or
// 0x5B.
int FakeProxyServer::socks4(int fd, ProxiedConnection& record) {
    unsigned char request[8];
    if (!readExactly(fd, request, sizeof request) || request[0] != kSocks4Version ||
        request[1] != kSocksConnect)
        return -1;
    char c;
    while (readExactly(fd, &c, 1) && c != '\0' && record.user.size() < 255)
        record.user += c;
    // The port is big-endian: bytes 0x14 0x46 give 20·256 + 70 = 5190.
    const int port = request[2] << 8 | request[3];
    char ip[INET_ADDRSTRLEN];
    ::inet_ntop(AF_INET, request + 4, ip, sizeof ip);
    record.target = std::string(ip) + ":" + std::to_string(port);
    const int target = connectTo(ip, port);
    const unsigned char reply[8] = {0, target >= 0 ? kSocks4Granted : kSocks4Refused, 0, 0, 0, 0, 0, 0};
    sendAll(fd, std::string(reinterpret_cast<const char*>(reply), sizeof reply));
    return target;
}

// Reads the version and method count, then that many methods. Picks no-login when no user is
// configured, else user/password, and answers 0xFF and gives up when the client did not offer it.
int FakeProxyServer::socks5(int fd, ProxiedConnection& record) {
    unsigned char greeting[2];
    if (!readExactly(fd, greeting, 2) || greeting[0] != kSocks5Version)
        return -1;
    std::string methods(greeting[1], '\0');
    if (!readExactly(fd, methods.data(), methods.size()))
        return -1;
    const unsigned char wanted = user_.empty() ? kSocks5NoLogin : kSocks5UserPassword;
    const bool offered = methods.find(static_cast<char>(wanted)) != std::string::npos;
    sendAll(fd, std::string{static_cast<char>(kSocks5Version),
                            static_cast<char>(offered ? wanted : kSocks5NoMethod)});
    if (!offered)
        return -1;
    // Login sub-exchange: version 1, a length-prefixed user and a length-prefixed password; the
    // reply status is 0 on a match, else 1 and the handshake ends.
    if (wanted == kSocks5UserPassword) {
        unsigned char version_length[2];
        if (!readExactly(fd, version_length, 2) || version_length[0] != kSocks5LoginVersion)
            return -1;
        record.user.resize(version_length[1]);
        unsigned char passwordLength = 0;
        if (!readExactly(fd, record.user.data(), record.user.size()) || !readExactly(fd, &passwordLength, 1))
            return -1;
        record.password.resize(passwordLength);
        if (!readExactly(fd, record.password.data(), record.password.size()))
            return -1;
        const bool ok = record.user == user_ && record.password == password_;
        sendAll(fd, std::string{static_cast<char>(kSocks5LoginVersion), static_cast<char>(ok ? 0 : 1)});
        if (!ok)
            return -1;
    }
    unsigned char request[4];
    if (!readExactly(fd, request, 4) || request[0] != kSocks5Version || request[1] != kSocksConnect)
        return -1;
    std::string address;
    // Only the IPv4 and domain-name address types are read; any other type ends the handshake
    // without a reply.
    if (request[3] == kSocks5AddressV4) {
        unsigned char ip[4];
        if (!readExactly(fd, ip, 4))
            return -1;
        char text[INET_ADDRSTRLEN];
        ::inet_ntop(AF_INET, ip, text, sizeof text);
        address = text;
    } else if (request[3] == kSocks5AddressName) {
        unsigned char length = 0;
        if (!readExactly(fd, &length, 1))
            return -1;
        address.resize(length);
        if (!readExactly(fd, address.data(), address.size()))
            return -1;
    } else {
        return -1;
    }
    unsigned char portBytes[2];
    if (!readExactly(fd, portBytes, 2))
        return -1;
    const int port = portBytes[0] << 8 | portBytes[1];
    record.target = address + ":" + std::to_string(port);
    // A domain name other than localhost fails here and gets status 5 in the reply.
    const int target = connectTo(address, port);
    // Version, status (0 success, 5 refused), reserved, address type 1, then a zero bound address
    // and port.
    const char reply[10] = {
        static_cast<char>(kSocks5Version), static_cast<char>(target >= 0 ? 0 : 5), 0, 1, 0, 0, 0, 0, 0, 0};
    sendAll(fd, std::string(reply, sizeof reply));
    return target;
}

// Polls both sockets in 20 ms steps; data, hangup or error on either side leads to a recv. A
// result of 0 or less ends the relay for both directions, and each chunk read is passed whole to
// the other side.
void FakeProxyServer::relay(int client, int target) {
    char buffer[16384];
    while (!stopping_) {
        pollfd fds[2] = {{client, POLLIN, 0}, {target, POLLIN, 0}};
        if (::poll(fds, 2, 20) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            sendAll(fds[1 - i].fd, std::string(buffer, static_cast<size_t>(n)));
        }
    }
}

} // namespace kavio::test
