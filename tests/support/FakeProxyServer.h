#pragma once
// A proxy on 127.0.0.1 (port chosen by the kernel) that speaks one of HTTP CONNECT, SOCKS 4 or
// SOCKS 5 (with its user name and password login), served on a thread of its own, one
// connection at a time. Once a client is through, bytes are relayed both ways to the address
// it asked for. Every connection made through it is recorded.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kavio::test {

enum class ProxyKind { HttpConnect, Socks4, Socks5 };

struct ProxiedConnection {
    std::string target; // "address:port" the client asked for
    std::string user;   // as sent (the SOCKS 4 user id, the HTTP or SOCKS 5 login)
    std::string password;
};

class FakeProxyServer {
public:
    // With a user, HTTP and SOCKS 5 clients must log in with user and password.
    FakeProxyServer(ProxyKind kind, std::string user = {}, std::string password = {});
    ~FakeProxyServer();
    FakeProxyServer(const FakeProxyServer&) = delete;
    FakeProxyServer& operator=(const FakeProxyServer&) = delete;

    int port() const { return port_; }
    std::vector<ProxiedConnection> connections() const;

private:
    void serve();
    // The target's descriptor once the client's request was accepted, else -1.
    int handshake(int fd, ProxiedConnection& record);
    int httpConnect(int fd, ProxiedConnection& record);
    int socks4(int fd, ProxiedConnection& record);
    int socks5(int fd, ProxiedConnection& record);
    void relay(int client, int target);
    bool readExactly(int fd, void* data, size_t size);

    ProxyKind kind_;
    std::string user_;
    std::string password_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<ProxiedConnection> connections_;
    std::thread thread_;
};

} // namespace kavio::test
