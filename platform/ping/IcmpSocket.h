#pragma once
// An ICMP datagram socket: what ICMPPort sends and receives through. The system's socket is
// the unprivileged kind (SOCK_DGRAM, IPPROTO_ICMP), which the kernel grants only to the groups
// in net.ipv4.ping_group_range; it sends echo requests only and hands back the replies to them.
#include "EventLoop.h"

#include <netinet/in.h>

#include <functional>
#include <memory>
#include <string>

namespace ping {

enum class IcmpError {
    None,
    NotNumeric,   // the remote host is not a numeric IPv4 address
    NotPermitted, // the system refuses this user an ICMP socket
    NoSocket,     // the system gave no socket for another reason
    NotActive,    // the port is off
    SendFailed,
};

// A short English text for a failure line.
std::string Describe(IcmpError Error);

class IcmpSocket {
public:
    virtual ~IcmpSocket() = default;
    // Sends one whole ICMP message; errno, or 0 when it went.
    virtual int SendTo(const in_addr& To, const std::string& Message) = 0;
    // Each ICMP message received, header first. Set by the socket's user.
    std::function<void(const std::string& Message)> OnMessage;
};

// Opens a socket; null, with the error set, when there is none.
using IcmpSocketFactory = std::function<std::unique_ptr<IcmpSocket>(IcmpError& Error)>;

// The system's sockets, their replies served by the loop (which must outlive them).
IcmpSocketFactory SystemSockets(win32::EventLoop& Loop);

} // namespace ping
