#pragma once
// A scripted ICQ peer on 127.0.0.1 (port chosen by the kernel), served on a thread of its own:
// one connection of the peer protocol, whose packets are a 16-bit little-endian length and that
// many bytes, the first the command. Packets are encoded here, never with the product's code.
// The script answers each received packet by its command; every packet is recorded.
#include "LoopbackListener.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kavio::test {

class FakeIcqPeer {
public:
    // The bodies (command byte first) to answer a received body with.
    using Handler = std::function<std::vector<std::string>(const std::string& body)>;

    FakeIcqPeer();
    ~FakeIcqPeer();
    FakeIcqPeer(const FakeIcqPeer&) = delete;
    FakeIcqPeer& operator=(const FakeIcqPeer&) = delete;

    int port() const { return listener_.port(); }
    void on(uint8_t command, Handler handler) { handlers_[command] = std::move(handler); }
    void start();

    // Thread-safe copies.
    std::vector<std::string> received() const;
    bool accepted() const { return accepted_; }
    bool clientClosed() const { return clientClosed_; }

    // Length field and body.
    static std::string packet(const std::string& body);
    static std::string u16le(uint16_t v);
    static std::string u32le(uint32_t v);

private:
    void serve();

    LoopbackListener listener_;
    std::map<uint8_t, Handler> handlers_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> accepted_{false};
    std::atomic<bool> clientClosed_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> received_;
};

} // namespace kavio::test
