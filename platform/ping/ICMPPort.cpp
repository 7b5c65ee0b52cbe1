/*
 * Opens a socket for one numeric IPv4 host, sends numbered messages through it and passes each
 * decoded reply to OnDataIn. The socket's callback runs Received, and switching off just drops the
 * socket.
 */
#include "ICMPPort.h"

#include <arpa/inet.h>

namespace ping {

ICMPPort::ICMPPort(IcmpSocketFactory Factory) : SocketFactory(std::move(Factory)) {}

ICMPPort::~ICMPPort() = default;

IcmpError ICMPPort::SetActive(bool On) {
    // Any open socket is dropped first, so switching on again opens a fresh one and a failed
    // attempt leaves the port off.
    socket_.reset();
    if (!On)
        return IcmpError::None;
    // Only a dotted IPv4 address: anything else would need a look-up we do not make.
    if (::inet_pton(AF_INET, RemoteHost.c_str(), &remote_) != 1)
        return IcmpError::NotNumeric;
    // A copy, so the system factory built here is never stored in SocketFactory.
    IcmpSocketFactory factory = SocketFactory;
    if (!factory) {
        win32::EventLoop* loop = win32::EventLoop::current();
        if (!loop)
            return IcmpError::NoSocket;
        factory = SystemSockets(*loop);
    }
    // Stays NoSocket if the factory returns null without setting it.
    IcmpError error = IcmpError::NoSocket;
    socket_ = factory(error);
    if (!socket_)
        return error;
    socket_->OnMessage = [this](const std::string& Bytes) { Received(Bytes); };
    return IcmpError::None;
}

IcmpError ICMPPort::Send(const std::string& Data) {
    if (!socket_)
        return IcmpError::NotActive;
    IcmpMessage message;
    message.Type = MessageType;
    message.SubType = MessageSubType;
    // Pre-incremented: the first message is number 1, and after 65535 the count wraps to 0.
    message.Sequence = ++sequence_;
    message.Data = Data;
    return socket_->SendTo(remote_, message.Encode()) == 0 ? IcmpError::None : IcmpError::SendFailed;
}

void ICMPPort::Received(const std::string& Bytes) {
    std::optional<IcmpMessage> message = IcmpMessage::Decode(Bytes);
    // Messages shorter than the header are dropped; a bad checksum is still reported, with
    // ChecksumOk false.
    if (message && OnDataIn)
        OnDataIn(message->Type, message->SubType, message->Data, message->ChecksumOk);
}

} // namespace ping
