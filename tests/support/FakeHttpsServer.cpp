/*
 * Runs the fake HTTPS server: a listening loopback socket and an eventfd are polled together on
 * one thread, and each accepted connection is served to its end before the next accept. The
 * destructor wakes that thread through the eventfd and shuts the current client socket down.
 * serveClient does the TLS handshake, reads request heads into records kept under the mutex, and
 * writes the handler's reply or holds the connection. RefusingPort shares the bound-socket helper
 * but never listens.
 */
#include "FakeHttpsServer.h"

#include "ServerTlsContext.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <stdexcept>

namespace kavio::test {

namespace {

// The largest buffered head before the connection is dropped; it is checked before each append, so
// up to one read buffer more can be held.
constexpr size_t kMaxHead = 16384;

SSL_CTX* asCtx(void* p) {
    return static_cast<SSL_CTX*>(p);
}

// Port 0 in the zeroed address lets the kernel pick; getsockname reads the chosen port back into
// port.
int boundLoopbackSocket(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("fake https: socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(fd);
        throw std::runtime_error("fake https: bind");
    }
    port = ntohs(address.sin_port);
    return fd;
}

std::string mapping(const std::string& host, int port) {
    return host + ":443:127.0.0.1:" + std::to_string(port);
}

// Splits a request head into its request line and header lines.
HttpsRequestRecord parseHead(const std::string& head) {
    HttpsRequestRecord record;
    size_t at = 0;
    bool first = true;
    while (at < head.size()) {
        size_t end = head.find("\r\n", at);
        if (end == std::string::npos)
            end = head.size();
        const std::string line = head.substr(at, end - at);
        at = end + 2;
        // The empty line ends the head; anything after it is ignored.
        if (line.empty())
            break;
        if (first)
            record.requestLine = line;
        else
            record.headerLines.push_back(line);
        first = false;
    }
    return record;
}

} // namespace

FakeHttpsServer::FakeHttpsServer(const TestCertificateAuthority& ca, const std::vector<std::string>& names,
                                 Handler handler)
    : handler_(std::move(handler)) {
    // A client that goes while an answer is written must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    ctx_ = NewServerTlsContext(ca, names);
    listenFd_ = boundLoopbackSocket(port_);
    if (::listen(listenFd_, 8) != 0)
        throw std::runtime_error("fake https: listen");
    stopFd_ = ::eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this] { serve(); });
}

FakeHttpsServer::~FakeHttpsServer() {
    stopping_ = true;
    const uint64_t one = 1;
    // The eventfd counter stays non-zero, so this wakes the poll in serve or waitForClose and any
    // later poll on it.
    [[maybe_unused]] ssize_t n = ::write(stopFd_, &one, sizeof one);
    // Shutting the client socket makes a blocked SSL_read or write return, so the join below does
    // not hang on a connected client.
    if (const int fd = clientFd_.load(); fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
    if (thread_.joinable())
        thread_.join();
    ::close(listenFd_);
    ::close(stopFd_);
    SSL_CTX_free(asCtx(ctx_));
}

std::string FakeHttpsServer::connectTo(const std::string& host) const {
    return mapping(host, port_);
}

std::vector<HttpsRequestRecord> FakeHttpsServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void FakeHttpsServer::serve() {
    while (!stopping_) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN))
            return;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++connections_;
        clientFd_ = fd;
        // Covers a destructor that read clientFd_ before it was set here: stopping_ is already
        // true, so this connection is cut at once.
        if (stopping_)
            ::shutdown(fd, SHUT_RDWR);
        serveClient(fd);
        clientFd_ = -1;
        ::close(fd);
    }
}

void FakeHttpsServer::serveClient(int fd) {
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(asCtx(ctx_)), &SSL_free);
    SSL_set_fd(ssl.get(), fd);
    if (SSL_accept(ssl.get()) != 1) {
        ++failedHandshakes_;
        ERR_clear_error();
        return;
    }
    const char* sni = SSL_get_servername(ssl.get(), TLSEXT_NAMETYPE_host_name);
    std::string pending;
    while (!stopping_) {
        // One request head.
        size_t end;
        // pending may already hold the start of the next request from an earlier read.
        while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
            char buffer[4096];
            const int n = SSL_read(ssl.get(), buffer, sizeof buffer);
            if (n <= 0 || pending.size() > kMaxHead) {
                ERR_clear_error();
                return;
            }
            pending.append(buffer, static_cast<size_t>(n));
        }
        HttpsRequestRecord record = parseHead(pending.substr(0, end + 4));
        // Bytes after this head stay in pending for the next request.
        pending.erase(0, end + 4);
        record.serverName = sni ? sni : "";
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(record);
        }
        std::optional<HttpReply> reply = handler_ ? handler_(record) : std::nullopt;
        if (!reply) {
            ++held_;
            waitForClose(fd);
            // waitForClose also returns on stop, so only a return while not stopping counts as the
            // client leaving.
            if (!stopping_)
                ++heldAndLeft_;
            return;
        }
        const std::string bytes = writeHttpReply(*reply);
        if (SSL_write(ssl.get(), bytes.data(), static_cast<int>(bytes.size())) <= 0) {
            ERR_clear_error();
            return;
        }
        if (reply->framing == HttpReply::Framing::CloseDelimited) {
            // The reply ends with the connection, so the TLS close is sent and serve then closes
            // the socket.
            SSL_shutdown(ssl.get());
            return;
        }
    }
}

void FakeHttpsServer::waitForClose(int fd) {
    while (!stopping_) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN))
            return;
        char byte;
        // Peek first: zero or an error means the client closed; otherwise the waiting bytes are
        // drained without TLS.
        if (::recv(fd, &byte, 1, MSG_PEEK) <= 0)
            return;
        // Bytes of the client's TLS close: read them away through a plain read.
        char sink[256];
        if (::recv(fd, sink, sizeof sink, 0) <= 0)
            return;
    }
}

RefusingPort::RefusingPort() {
    fd_ = boundLoopbackSocket(port_);
}

RefusingPort::~RefusingPort() {
    ::close(fd_);
}

std::string RefusingPort::connectTo(const std::string& host) const {
    return mapping(host, port_);
}

} // namespace kavio::test
