// Frames per second through the OSCAR reader of a signed-on connection, beside memcpy of the same
// bytes. A recorded session stream of about 320 KB goes the way received data goes: the listener
// reads up to 1024 bytes into a fresh block (a memcpy stands in for recv, so the kernel is not
// measured), hands the block to the engine's socket, and the socket gives the reader a frame per
// call. The frame collector alone on the same bytes shows what the framing itself costs.
#include "AIMNetworkLink.h"
#include "AIMPacket.h"
#include "AIMReader.h"
#include "AIMWriter.h"
#include "AsyncSocketEngine.h"
#include "EngineSocket.h"
#include "EventSink.h"
#include "EventWndProc.h"
#include "LogElement.h"
#include "OrbiListener.h"
#include "OscarSessionStream.h"
#include "ReceivedBlock.h"
#include "SocketEngine.h"
#include "TransportSettings.h"
#include "TrelinkEventType.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the listener asks of recv per read notification.
constexpr size_t kReceiveBlock = 1024;
constexpr size_t kStreamBytes = 320 * 1024;

const OscarSessionStream& session(int networkId) {
    static const OscarSessionStream icq = recordSession(0, kStreamBytes);
    static const OscarSessionStream aim = recordSession(2, kStreamBytes);
    return networkId == 0 ? icq : aim;
}

// The transport manager's place. Counts what the reader reports only while asked to, so the timed
// passes pay just the call.
class TallySink : public IEventSink {
public:
    void meEventReceived(CEventElement& element) override {
        if (!tally) {
            return;
        }
        switch (element.getEventType()) {
        case TrelinkEvent::Log:
            if (auto* log = dynamic_cast<CLogElement*>(&element);
                log && log->getText().starts_with("RECEIVED PACKET:")) {
                ++frames;
            }
            break;
        case TrelinkEvent::AddMeToContactList:
            ++buddies;
            break;
        case TrelinkEvent::MessageReceived:
            ++messages;
            break;
        case TrelinkEvent::StatusChanged:
            ++presence;
            break;
        case TrelinkEvent::AddGroupToContactList:
            ++groups;
            break;
        default:
            break;
        }
    }
    void PrintLog(const std::string&) override {}
    // Every buddy is known, so the direct-connection data of ICQ arrivals is stored as it would be.
    CContactElement* findContact(int, const std::string&) override { return &stored; }
    void addOrbiUser(const CContactElement&) override {}

    bool tally = false;
    int frames = 0;
    int buddies = 0;
    int groups = 0;
    int messages = 0;
    int presence = 0;
    CContactElement stored{0};
};

class QuietNetwork : public IAIMNetworkLink {
public:
    int getState() override { return 0; }
    void disconnected(int) override {}
};

// Where the writer's answers (acknowledgements, the end of the sign-on) go.
class DiscardingEngine : public CSocketEngine {
public:
    int SetServer(const TDesC8&, int, int) override { return 0; }
    bool Connect() override { return true; }
    void Disconnect() override {}
    int Write(const TDesC8& data) override { return data.Length(); }
    void SetPort(int) override {}
    void SetServerName(const TDesC8&) override {}
    void SetFlag() override {}
    bool IsConnected() const override { return true; }
};

// A reader and writer wired as the transport object wires them, past the login, the BOS hello and
// the rate information, fed through an engine socket as the event window feeds it.
class SignedOnConnection {
public:
    SignedOnConnection(int networkId, bool messageDumps)
        : settings(networkId, "login", 5190, "123456", "secret", 1, 3, 1252), writer(settings, sink),
          reader(settings, &engine, sink, &network), socketEngine(reader), socket(socketEngine) {
        static const uint8_t kSignOn[] = {
            0x2A, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, // login hello
            0x2A, 0x01, 0x00, 0x01, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, // BOS hello
            0x2A, 0x02, 0x00, 0x02, 0x00, 0x0A, 0x00, 0x01, 0x00, 0x07, // rate information
            0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        };
        writer.setEngine(&engine);
        reader.setStreamWriter(&writer);
        writer.setLogWritten(messageDumps);
        reader.setLogWritten(messageDumps);
        reader.MeConnected();
        deliver(std::string(reinterpret_cast<const char*>(kSignOn), sizeof kSignOn));
    }

    // One read notification per block of up to kReceiveBlock bytes, as the event window handles it.
    void deliver(const std::string& bytes) {
        for (size_t at = 0; at < bytes.size(); at += kReceiveBlock) {
            const size_t n = std::min(kReceiveBlock, bytes.size() - at);
            auto block = std::make_unique<CReceivedBlock>();
            block->bytes.resize(kReceiveBlock);
            std::memcpy(block->bytes.data(), bytes.data() + at, n);
            block->bytes.resize(n);
            COrbiListener::dispatchToSink(WM_SINK_DATA, &socket, reinterpret_cast<intptr_t>(block.release()));
        }
    }

    CTransportSettings settings;
    TallySink sink;
    QuietNetwork network;
    DiscardingEngine engine;
    CAIMWriter writer;
    CAIMReader reader;
    CAsyncSocketEngine socketEngine;
    CEngineSocket socket;
};

void reportRates(benchmark::State& state, const OscarSessionStream& s, bool withFrames) {
    const auto passes = static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.bytes.size()));
    if (withFrames) {
        state.counters["frames_per_second"] =
            benchmark::Counter(passes * s.frames, benchmark::Counter::kIsRate);
    }
    state.counters["stream_bytes"] = static_cast<double>(s.bytes.size());
    state.counters["stream_frames"] = s.frames;
}

// The rates, once the collector found every recorded frame in every pass.
void reportCollected(benchmark::State& state, const OscarSessionStream& s, int64_t frames) {
    if (frames != state.iterations() * s.frames) {
        state.SkipWithError("the collector did not find every recorded frame");
        return;
    }
    reportRates(state, s, true);
}

// Args: network id, 0 ICQ or 2 AIM; whether the log mode writes the dump of incoming messages.
void BM_ReaderSocketPath(benchmark::State& state) {
    const OscarSessionStream& s = session(static_cast<int>(state.range(0)));
    SignedOnConnection connection(static_cast<int>(state.range(0)), state.range(1) != 0);
    // One untimed pass brings the connection to its steady state (contact list in, sign-on ended)
    // and shows that every frame was routed and parsed as recorded. Frames are counted by their
    // log line, which a log that writes nothing does not get: a twin that logs counts them then.
    TallySink& sink = connection.sink;
    sink.tally = true;
    connection.deliver(s.bytes);
    sink.tally = false;
    int frames = sink.frames;
    if (state.range(1) == 0) {
        SignedOnConnection twin(static_cast<int>(state.range(0)), true);
        twin.sink.tally = true;
        twin.deliver(s.bytes);
        frames = twin.sink.frames;
    }
    if (!connection.reader.isBosReady() || !connection.reader.isRosterComplete() || frames != s.frames ||
        sink.messages != s.messages || sink.presence != s.arrivals + s.departures ||
        sink.buddies != s.rosterBuddies || sink.groups != s.rosterGroups) {
        state.SkipWithError("the reader did not make of the stream what was recorded");
        return;
    }
    for (auto _ : state) {
        connection.deliver(s.bytes);
    }
    reportRates(state, s, true);
}

void BM_CollectorByteByByte(benchmark::State& state) {
    const OscarSessionStream& s = session(static_cast<int>(state.range(0)));
    CAIMPacket packet;
    int64_t frames = 0;
    for (auto _ : state) {
        for (char c : s.bytes) {
            packet.addByte(static_cast<uint8_t>(c));
            if (packet.isComplete()) {
                ++frames;
                packet.reset();
            }
        }
    }
    reportCollected(state, s, frames);
}

void BM_CollectorBlocks(benchmark::State& state) {
    const OscarSessionStream& s = session(static_cast<int>(state.range(0)));
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.bytes.data());
    CAIMPacket packet;
    int64_t frames = 0;
    for (auto _ : state) {
        for (size_t block = 0; block < s.bytes.size(); block += kReceiveBlock) {
            const int length = static_cast<int>(std::min(kReceiveBlock, s.bytes.size() - block));
            for (int at = 0; at < length;) {
                at += packet.addBytes(bytes + block + at, length - at);
                if (packet.isComplete()) {
                    ++frames;
                    packet.reset();
                }
            }
        }
    }
    reportCollected(state, s, frames);
}

// memcpy of the same bytes in the blocks the listener reads.
void BM_MemcpyBlocks(benchmark::State& state) {
    const OscarSessionStream& s = session(static_cast<int>(state.range(0)));
    std::vector<uint8_t> block(kReceiveBlock);
    for (auto _ : state) {
        for (size_t at = 0; at < s.bytes.size(); at += kReceiveBlock) {
            const size_t n = std::min(kReceiveBlock, s.bytes.size() - at);
            std::memcpy(block.data(), s.bytes.data() + at, n);
            benchmark::DoNotOptimize(block.data());
            benchmark::ClobberMemory();
        }
    }
    reportRates(state, s, false);
}

// memcpy of the whole stream in one call.
void BM_MemcpyWhole(benchmark::State& state) {
    const OscarSessionStream& s = session(static_cast<int>(state.range(0)));
    std::vector<uint8_t> copy(s.bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), s.bytes.data(), s.bytes.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    reportRates(state, s, false);
}

} // namespace

BENCHMARK(BM_ReaderSocketPath)
    ->ArgNames({"network", "dumps"})
    ->ArgsProduct({{0, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectorByteByByte)->ArgName("network")->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CollectorBlocks)->ArgName("network")->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyBlocks)->ArgName("network")->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyWhole)->ArgName("network")->Arg(0)->Unit(benchmark::kMicrosecond);
