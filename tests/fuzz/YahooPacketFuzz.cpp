// Arbitrary bytes into a connected Yahoo session.
//
// The first byte picks the mode: bit 0 clear feeds the rest to the packet receiver byte by byte,
// as the socket does; bit 0 set takes the rest as buddy-list text, cut into as many list packets
// as the second byte says, so the parser meets names and ids split at every place.
#include "DiscardingEngine.h"
#include "SocketEngine.h"
#include "YahooMain.h"
#include "YahooOwner.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

class QuietOwner : public IYahooOwner {
public:
    void meEventReceived(CEventElement& element) override { last = element.getEventType(); }
    void networkDisconnected() override {}
    TrelinkEvent last = TrelinkEvent::None;
};

std::string listPacket(const std::string& text) {
    const std::string body = std::string("87\xC0\x80") + text + "\xC0\x80";
    std::string p = "YMSG";
    p += std::string("\x00\x0B\x00\x00", 4);
    p += static_cast<char>((body.size() >> 8) & 0xFF);
    p += static_cast<char>(body.size() & 0xFF);
    p += std::string("\x00\x55\x00\x00\x00\x00\x00\x00\x00\x01", 10);
    return p + body;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    QuietOwner owner;
    CYahooMain session(owner, CTransportSettings(3, "127.0.0.1", 5050, "me", "pw", 1, 0, 0));
    session.setEngineFactory([](CSocketObserver&) { return std::make_unique<fuzz::DiscardingEngine>(); });
    session.go();
    session.MeConnected();

    std::string stream;
    if ((data[0] & 1) == 0) {
        stream.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    } else {
        const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
        const size_t pieces = std::max<size_t>(1, data[1] % 8);
        const size_t step = std::max<size_t>(1, text.size() / pieces);
        for (size_t at = 0; at < text.size(); at += step) {
            stream += listPacket(text.substr(at, std::min<size_t>(step, 1000)));
        }
    }
    for (const char c : stream) {
        session.meByteReceived(static_cast<uint8_t>(c));
    }
    return 0;
}
