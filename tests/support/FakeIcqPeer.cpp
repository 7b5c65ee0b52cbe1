/*
 * Runs the scripted ICQ peer. start spawns a thread that accepts one loopback connection and then
 * rebuilds length-prefixed packets from whatever bytes arrive. Each body is recorded under mutex_;
 * when a handler exists for its first byte, all its replies are framed and sent back in one write.
 * The destructor sets stop_ before joining, and the accept wait and the read loop both watch that
 * flag.
 */
#include "FakeIcqPeer.h"

#include "LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kavio::test {

FakeIcqPeer::FakeIcqPeer() = default;

FakeIcqPeer::~FakeIcqPeer() {
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::string FakeIcqPeer::u16le(uint16_t v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

std::string FakeIcqPeer::u32le(uint32_t v) {
    // Low half first, so 0x12345678 becomes the bytes 78 56 34 12.
    return u16le(static_cast<uint16_t>(v)) + u16le(static_cast<uint16_t>(v >> 16));
}

std::string FakeIcqPeer::packet(const std::string& body) {
    return u16le(static_cast<uint16_t>(body.size())) + body;
}

void FakeIcqPeer::start() {
    thread_ = std::thread([this] { serve(); });
}

std::vector<std::string> FakeIcqPeer::received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

void FakeIcqPeer::serve() {
    const int fd = acceptUntilStopped(listener_.fd(), stop_);
    if (fd < 0) {
        return;
    }
    accepted_ = true;
    std::string stream;
    while (!stop_) {
        const int got = receiveSome(fd, stream);
        if (got < 0) {
            clientClosed_ = true;
            break;
        }
        while (stream.size() >= 2) {
            // Bytes 0x05 0x01 give 5 | 1 << 8 = 261, so the packet is whole only once 263 bytes
            // are buffered; until then the loop waits for more.
            const size_t length = static_cast<uint8_t>(stream[0]) | static_cast<uint8_t>(stream[1]) << 8;
            if (stream.size() < 2 + length) {
                break;
            }
            const std::string body = stream.substr(2, length);
            stream.erase(0, 2 + length);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                received_.push_back(body);
            }
            // An empty body has no command byte, so it is recorded but never answered.
            const auto it = body.empty() ? handlers_.end() : handlers_.find(static_cast<uint8_t>(body[0]));
            if (it == handlers_.end()) {
                continue;
            }
            std::string out;
            for (const std::string& reply : it->second(body)) {
                out += packet(reply);
            }
            sendAll(fd, out);
        }
    }
    ::close(fd);
}

} // namespace kavio::test
