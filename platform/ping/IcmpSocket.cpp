/*
 * Maps port errors to text and provides the system socket: a non-blocking unprivileged ICMP
 * datagram socket whose readability the event loop watches. The factory opens the descriptor,
 * wraps it and registers the watch; the wrapper removes the watch when destroyed, and each message
 * read is handed to OnMessage.
 */
#include "IcmpSocket.h"

#include "UniqueFd.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace ping {

std::string Describe(IcmpError Error) {
    switch (Error) {
    case IcmpError::None:
        return "no error";
    case IcmpError::NotNumeric:
        return "the address is not a numeric IPv4 address";
    case IcmpError::NotPermitted:
        return "this system does not allow ICMP echo for this user (net.ipv4.ping_group_range)";
    case IcmpError::NoSocket:
        return "no ICMP socket could be opened";
    case IcmpError::NotActive:
        return "the ICMP port is not active";
    case IcmpError::SendFailed:
        return "the echo request could not be sent";
    }
    return "unknown error";
}

namespace {

// The largest ICMP message read: an IPv4 datagram's size.
constexpr std::size_t MaxMessageSize = 65535;

class SystemSocket : public IcmpSocket {
public:
    // The watch captures this, which is why the destructor removes it again; a key of 0 means the
    // loop refused the watch.
    SystemSocket(win32::EventLoop& Loop, win32::UniqueFd Fd) : loop_(Loop), fd_(std::move(Fd)) {
        key_ = loop_.watchReadable(fd_.get(), [this] { ReadAll(); });
    }
    ~SystemSocket() override { loop_.unwatchReadable(key_); }

    bool Watched() const { return key_ != 0; }

    int SendTo(const in_addr& To, const std::string& Message) override {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr = To;
        // MSG_NOSIGNAL keeps a failed send from raising SIGPIPE; the caller gets errno instead.
        const ssize_t sent = ::sendto(fd_.get(), Message.data(), Message.size(), MSG_NOSIGNAL,
                                      reinterpret_cast<const sockaddr*>(&address), sizeof address);
        return sent < 0 ? errno : 0;
    }

private:
    void ReadAll() {
        // Sized to the largest possible message, so no datagram is cut short.
        std::string buffer(MaxMessageSize, '\0');
        // Reads until recv fails, so every message queued since the last wakeup is delivered in
        // this one call.
        for (;;) {
            const ssize_t got = ::recv(fd_.get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (got < 0)
                return; // drained, or an error report the next send will see
            if (OnMessage)
                OnMessage(buffer.substr(0, static_cast<std::size_t>(got)));
        }
    }

    win32::EventLoop& loop_;
    win32::UniqueFd fd_;
    uint64_t key_ = 0;
};

} // namespace

IcmpSocketFactory SystemSockets(win32::EventLoop& Loop) {
    // The loop is captured by reference, so it must outlive this factory as well as its sockets.
    return [&Loop](IcmpError& Error) -> std::unique_ptr<IcmpSocket> {
        win32::UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP));
        if (!fd.valid()) {
            // EACCES or EPERM is reported as the user being refused, anything else as no socket.
            Error = (errno == EACCES || errno == EPERM) ? IcmpError::NotPermitted : IcmpError::NoSocket;
            return nullptr;
        }
        auto socket = std::make_unique<SystemSocket>(Loop, std::move(fd));
        if (!socket->Watched()) {
            Error = IcmpError::NoSocket;
            return nullptr;
        }
        return socket;
    };
}

} // namespace ping
