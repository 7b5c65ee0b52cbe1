#pragma once
// An ICMP port: switched on for one remote host, it sends messages of the type and sub-type
// set and reports every message that comes back. The remote host must be a numeric IPv4
// address; names are never looked up.
#include "IcmpMessage.h"
#include "IcmpSocket.h"

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ping {

class ICMPPort {
public:
    // Without a factory the port opens the system's sockets on the thread's current loop.
    explicit ICMPPort(IcmpSocketFactory Factory = {});
    ~ICMPPort();
    ICMPPort(const ICMPPort&) = delete;
    ICMPPort& operator=(const ICMPPort&) = delete;

    bool Active() const { return socket_ != nullptr; }
    // On: takes RemoteHost and opens the socket; off closes it. The error says why it stays off.
    IcmpError SetActive(bool On);

    std::string RemoteHost;
    uint8_t MessageType = static_cast<uint8_t>(IcmpType::EchoRequest);
    uint8_t MessageSubType = 0;

    // Sends Data in one message of the type and sub-type set, numbered one after the other.
    IcmpError Send(const std::string& Data);

    // A message came in: its type, sub-type, data and whether its checksum was right.
    std::function<void(uint8_t Type, uint8_t SubType, const std::string& Data, bool ChecksumOk)> OnDataIn;

    IcmpSocketFactory SocketFactory;

private:
    void Received(const std::string& Bytes);

    std::unique_ptr<IcmpSocket> socket_;
    in_addr remote_{};
    uint16_t sequence_ = 0;
};

} // namespace ping
