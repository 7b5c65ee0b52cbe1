// Arbitrary bytes into the OSCAR frame collector and into the reader of a signed-on connection.
//
// The first byte picks the mode: bit 0 clear feeds two collectors and checks what they hand
// out, and a third fed in received blocks must hand out the same frames; bit 0 set builds an ICQ
// (bit 1 clear) or AIM connection, brings it past the login, the BOS hello and the rate
// information, and then feeds the rest to the reader in received blocks, as the socket does; its
// file-transfer server is set, as the transport sets it.
// Bits 2 to 7 give the block size less one.
#include "AIMNetworkLink.h"
#include "AIMPacket.h"
#include "AIMReader.h"
#include "AIMWriter.h"
#include "DiscardingEngine.h"
#include "EventSink.h"
#include "FuzzSupport.h"
#include "IM2IMFTMessageSink.h"
#include "IM2IMFTServer.h"
#include "OscarCodec.h"
#include "SocketEngine.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

class CountingSink : public IEventSink {
public:
    void meEventReceived(CEventElement& element) override { last = element.getEventType(); }
    void PrintLog(const std::string&) override {}
    CContactElement* findContact(int, const std::string&) override { return nullptr; }
    void addOrbiUser(const CContactElement&) override {}
    TrelinkEvent last = TrelinkEvent::None;
};

// File-transfer answers go nowhere.
class DroppingMessageSink : public CIM2IMFTMessageSink {
public:
    void sendIM2IMFTMessage(const CContactElement&, const TDesC8&) override {}
};

class QuietNetwork : public IAIMNetworkLink {
public:
    int getState() override { return state; }
    void disconnected(int reason) override { state = reason; }
    int state = 0;
};

// A collector that keeps every payload and one with a low limit must stay in step: the same
// frames, the second handing the long ones over without their payload.
void feedCollector(const uint8_t* data, size_t size, size_t blockSize) {
    constexpr int kLowLimit = 64;
    std::vector<std::string> frames;
    CAIMPacket full;
    CAIMPacket low;
    low.setPayloadLimit(kLowLimit);
    for (size_t i = 0; i < size; ++i) {
        full.addByte(data[i]);
        low.addByte(data[i]);
        fuzz::check(full.isComplete() == low.isComplete());
        if (full.isComplete()) {
            const TDesC8& header = full.header();
            fuzz::check(getU8(0, header) == 0x2A);
            fuzz::check(!full.isOversized());
            fuzz::check(full.payloadLength() == full.payload().Length());
            fuzz::check(low.header() == header);
            fuzz::check(low.isOversized() == (full.payloadLength() > kLowLimit));
            fuzz::check(low.payload().Length() == (low.isOversized() ? 0 : full.payload().Length()));
            frames.push_back(full.header().toString() + full.payload().toString());
            full.reset();
            low.reset();
        }
    }
    CAIMPacket blocks;
    size_t next = 0;
    for (size_t block = 0; block < size; block += blockSize) {
        const int length = static_cast<int>(std::min(blockSize, size - block));
        for (int at = 0; at < length;) {
            const int taken = blocks.addBytes(data + block + at, length - at);
            fuzz::check(taken > 0 && taken <= length - at);
            at += taken;
            if (blocks.isComplete()) {
                fuzz::check(next < frames.size() &&
                            frames[next++] == blocks.header().toString() + blocks.payload().toString());
                blocks.reset();
            }
        }
    }
    fuzz::check(next == frames.size());
}

void feedReader(int networkId, const uint8_t* data, size_t size, size_t blockSize) {
    static const uint8_t kSignOn[] = {
        0x2A, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, // login hello
        0x2A, 0x01, 0x00, 0x01, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, // BOS hello
        0x2A, 0x02, 0x00, 0x02, 0x00, 0x0A, 0x00, 0x01, 0x00, 0x07, // rate information
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    };
    CTransportSettings settings(networkId, "login", 5190, "123456", "secret", 1, 3, 1252);
    CountingSink sink;
    QuietNetwork network;
    fuzz::DiscardingEngine engine;
    CAIMWriter writer(settings, sink);
    CAIMReader reader(settings, nullptr, sink, &network);
    // Marked texts reach the file-transfer parser, as on a real connection (offers are never
    // accepted here, so nothing is written).
    DroppingMessageSink fileMessages;
    CIM2IMFTServer fileTransfers(2048, &fileMessages, networkId, sink);
    reader.setFileTransferServer(&fileTransfers);
    writer.setEngine(&engine);
    reader.setEngine(&engine);
    reader.setStreamWriter(&writer);
    // A sign-on reply hands over to a BOS server: that engine opens nothing either.
    reader.setEngineFactory([](CSocketObserver&) { return std::make_unique<fuzz::DiscardingEngine>(); });
    reader.MeConnected();
    for (uint8_t b : kSignOn) {
        reader.meByteReceived(b);
    }
    fuzz::check(reader.isBosReady());
    for (size_t block = 0; block < size; block += blockSize) {
        const int length = static_cast<int>(std::min(blockSize, size - block));
        for (int at = 0; at < length;) {
            at += reader.meBytesReceived(data + block + at, length - at);
        }
    }
    reader.ConnectionFailed(1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint8_t mode = data[0];
    const size_t blockSize = (mode >> 2) + 1u;
    if ((mode & 1) == 0) {
        feedCollector(data + 1, size - 1, blockSize);
    } else {
        feedReader((mode & 2) ? 2 : 0, data + 1, size - 1, blockSize);
    }
    return 0;
}
