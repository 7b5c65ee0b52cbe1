#pragma once
// What a mail transfer is given and what it reports: the server and the way to it, the events
// it raises while it runs, and its outcome.
#include <cstdint>
#include <functional>
#include <string>

namespace kmail {

enum class ProxyType { None, HttpTunnel, Socks4, Socks5 };

struct ProxySettings {
    ProxyType type = ProxyType::None;
    std::string host;
    int port = 0;
    std::string user;
    std::string password;
};

struct MailTimeouts {
    long connectMs = 30000;
    // The longest wait for one server reply.
    long responseSeconds = 60;
    // A transfer that moves less than one byte a second for this long is dropped.
    long stallSeconds = 60;
};

struct ServerSettings {
    // "host" or "host:port".
    std::string server;
    ProxySettings proxy;
    // A CA certificate (PEM) trusted besides the system's; servers are always verified.
    std::string extraCaPem;
    MailTimeouts timeouts;
};

// Raised on the thread that runs the transfer; each only when assigned.
struct MailEvents {
    std::function<void()> OnStartTransfer;
    std::function<void()> OnEndTransfer;
    std::function<void(int code, const std::string& description)> OnError;
    // Bytes moved so far, and the text of the line received last (empty for mail sent).
    std::function<void(int64_t bytes, const std::string& line)> OnTransfer;
    // One protocol line or note, logins masked.
    std::function<void(const std::string& text)> OnTrail;
};

struct MailResult {
    bool ok = false;
    bool cancelled = false;
    // The server's reply code when it refused, else the transfer library's error number.
    int code = 0;
    std::string text;
};

} // namespace kmail
