#pragma once
// An HTTPS server on 127.0.0.1 (port chosen by the kernel), served on a thread of its own, one
// connection at a time, with a certificate for the given names from a test CA. It reads each
// request's head, records it and answers what the handler gives, written by HttpReply. A
// connection stays open for further requests unless the reply is framed by its end.
#include "HttpReply.h"
#include "TestCertificateAuthority.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kavio::test {

struct HttpsRequestRecord {
    std::string requestLine;
    // Every line after the request line, in the order sent, without CR LF.
    std::vector<std::string> headerLines;
    // The name the client asked for in its TLS hello.
    std::string serverName;
};

class FakeHttpsServer {
public:
    // The answer to a request; nothing holds the connection without an answer until the client
    // goes or the server stops.
    using Handler = std::function<std::optional<HttpReply>(const HttpsRequestRecord&)>;

    // Serves at once, answering every request through the handler.
    FakeHttpsServer(const TestCertificateAuthority& ca, const std::vector<std::string>& names,
                    Handler handler);
    ~FakeHttpsServer();
    FakeHttpsServer(const FakeHttpsServer&) = delete;
    FakeHttpsServer& operator=(const FakeHttpsServer&) = delete;

    int port() const { return port_; }
    // The client's mapping that sends the host's port-443 connections here.
    std::string connectTo(const std::string& host) const;

    // Thread-safe copies of what has happened so far.
    std::vector<HttpsRequestRecord> requests() const;
    int connections() const { return connections_; }
    int failedHandshakes() const { return failedHandshakes_; }
    // Requests held without an answer whose client has gone since.
    int heldAndLeft() const { return heldAndLeft_; }
    int held() const { return held_; }

private:
    void serve();
    void serveClient(int fd);
    // Waits until the client has closed or the server stops.
    void waitForClose(int fd);

    void* ctx_ = nullptr; // SSL_CTX
    int listenFd_ = -1;
    int stopFd_ = -1;
    int port_ = 0;
    Handler handler_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> clientFd_{-1};
    std::atomic<int> connections_{0};
    std::atomic<int> failedHandshakes_{0};
    std::atomic<int> held_{0};
    std::atomic<int> heldAndLeft_{0};
    mutable std::mutex mutex_;
    std::vector<HttpsRequestRecord> requests_;
};

// A loopback port that refuses every connection (bound, never listening).
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int port() const { return port_; }
    std::string connectTo(const std::string& host) const;

private:
    int fd_ = -1;
    int port_ = 0;
};

} // namespace kavio::test
