#pragma once
// An ICMP socket that records what is sent and hands in what a test gives it. Include from
// tests that link platform_ping.
#include "IcmpSocket.h"

#include <arpa/inet.h>

#include <memory>
#include <string>
#include <vector>

namespace ping::test {

class FakeIcmpSocket : public IcmpSocket {
public:
    struct Sent {
        std::string to;
        std::string message;
    };

    int SendTo(const in_addr& To, const std::string& Message) override {
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &To, text, sizeof text);
        sent.push_back({text, Message});
        return sendError;
    }
    void Receive(const std::string& bytes) {
        if (OnMessage)
            OnMessage(bytes);
    }

    std::vector<Sent> sent;
    int sendError = 0;
};

// A factory that hands out one fake socket, kept by the test, or refuses with an error.
struct FakeSockets {
    IcmpSocketFactory Factory() {
        return [this](IcmpError& error) -> std::unique_ptr<IcmpSocket> {
            ++opened;
            if (refuse != IcmpError::None) {
                error = refuse;
                return nullptr;
            }
            auto socket = std::make_unique<FakeIcmpSocket>();
            last = socket.get();
            return socket;
        };
    }
    FakeIcmpSocket* last = nullptr;
    IcmpError refuse = IcmpError::None;
    int opened = 0;
};

} // namespace ping::test
