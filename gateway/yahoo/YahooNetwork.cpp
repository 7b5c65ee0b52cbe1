/*
 * Frames outgoing packets and rebuilds incoming ones one byte at a time for the session class that
 * derives from this one. connect makes a fresh socket engine through the factory and parks the
 * previous engine in retiredEngines_, where it stays alive until cutOff or the destructor clears
 * the list. Incoming bytes first fill a 20-byte header. Once the header's mark checks out,
 * bodyLength further bytes are counted, split into alternating key and value fields, and handed to
 * onPacket. Failures pass through ConnectionFailed and disconnected, which keep the first reason
 * and tell the owner; after cutOff, callbacks return at once.
 */
#include "YahooNetwork.h"

#include "TextHelpers.h"
#include "YahooOwner.h"
#include "YahooService.h"

namespace {

constexpr int kServerNameLimit = 150;
constexpr uint8_t kSeparator0 = 0xC0;
constexpr uint8_t kSeparator1 = 0x80;
// Socket failure codes of the engine.
constexpr int kReadError = 0;
constexpr int kWriteError = 1;
// Not the engine's: the stream broke the protocol (a packet without its mark).
constexpr int kProtocolError = 2;
constexpr char kMark[] = "YMSG";
constexpr int kMarkLength = 4;

// Appends the low `bytes` bytes of value, most significant first; for example, value 0x000B with
// bytes 2 appends 0x00 and then 0x0B.
void putWord(TDes8& out, uint32_t value, int bytes) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
        out.Append(static_cast<uint8_t>(value >> shift));
    }
}

// Reads a big-endian word from four bytes; the caller must keep at+3 inside in.
uint32_t wordAt(const TDesC8& in, int at) {
    return uint32_t{in[at]} << 24 | uint32_t{in[at + 1]} << 16 | uint32_t{in[at + 2]} << 8 | in[at + 3];
}

// Returns the index of the first two-byte separator at or after from, or -1. Stopping before
// Length()-1 keeps the p+1 read inside the body.
int nextSeparator(const TDesC8& body, int from) {
    for (int p = from; p < body.Length() - 1; ++p) {
        if (body[p] == kSeparator0 && body[p + 1] == kSeparator1) {
            return p;
        }
    }
    return -1;
}

} // namespace

CYahooNetwork::CYahooNetwork(const CTransportSettings& settings)
    : settings_(settings), engineFactory_([](CSocketObserver& o) { return CSocketEngine::create(o); }) {}

CYahooNetwork::~CYahooNetwork() {
    retiredEngines_.clear();
    // Retired engines are freed first; the live engine is told to disconnect only while it is
    // connected.
    if (engine_ && !notConnected_) {
        engine_->Disconnect();
    }
    engine_.reset();
    printLog("YahooNetwork Closed");
}

void CYahooNetwork::connect() {
    printLog("Yahoo Connecting... ");
    active_ = true;
    if (engine_) {
        // The old engine is kept rather than destroyed here. notConnected_ stays as it was until
        // MeConnected clears it.
        retiredEngines_.push_back(std::move(engine_));
    }
    engine_ = engineFactory_(*this);
    engine_->SetPort(settings_.getPort());
    TFixedBuf8<kServerNameLimit> serverName;
    serverName.Copy(stringToDes8(settings_.getHost()));
    engine_->SetServerName(serverName);
    engine_->Connect();
}

void CYahooNetwork::disconnect() {
    // notConnected_ is set first, so a second call does nothing until the next MeConnected.
    if (!notConnected_) {
        notConnected_ = true;
        active_ = false;
        if (engine_) {
            engine_->Disconnect();
        }
    }
}

void CYahooNetwork::cutOff() {
    // Set before anything else, so a ConnectionFailed, MeConnected or byte arriving from here on
    // returns at once and the owner is not told.
    cutOff_ = true;
    disconnect();
    active_ = false;
    retiredEngines_.clear();
    engine_.reset();
}

uint32_t CYahooNetwork::sessionIdFor(int service) const {
    // Verify and Auth go out with session id 0, AuthResponse with the fixed word, and every other
    // service with the id the session last set.
    if (service == toByte(YahooService::Verify) || service == toByte(YahooService::Auth)) {
        return 0;
    }
    if (service == toByte(YahooService::AuthResponse)) {
        return kYahooFixedWord;
    }
    return sessionId_;
}

bool CYahooNetwork::sendPacket(const std::string& body, int service, uint32_t status) {
    return sendPacket(stringToDes8(body), service, status);
}

bool CYahooNetwork::sendPacket(const TDesC8& body, int service, uint32_t status, const TDesC8* shownInLog) {
    if (notConnected_ || !engine_) {
        printLog("Yahoo: Not Send Command (Transport Disconnected)");
        return false;
    }
    // The body must fit after the 20-byte header in the 3000-byte buffer, so it can be at most
    // 2980 bytes.
    if (body.Length() > kPacketLimit - kHeaderLength) {
        printLog("Yahoo: Not Send Command (Packet Too Long)");
        return false;
    }
    TFixedBuf8<kPacketLimit> packet;
    packet.Append(reinterpret_cast<const uint8_t*>(kMark), kMarkLength);
    // After the mark come version (2 bytes), a zero word (2), body length (2), service (2), status
    // (4) and session id (4), 20 bytes in all.
    putWord(packet, kVersion, 2);
    putWord(packet, 0, 2);
    putWord(packet, static_cast<uint32_t>(body.Length()) & 0xFFFFu, 2);
    putWord(packet, static_cast<uint8_t>(service), 2);
    putWord(packet, status, 4);
    putWord(packet, sessionIdFor(service), 4);
    printLog("Yahoo Header Trainsmit:");
    printLog(packet);
    packet.Append(body);
    printLog("Yahoo Data Trainsmit:");
    // When shownInLog is given it is logged in place of the body.
    printLog(shownInLog ? *shownInLog : body);
    // Any non-negative result from Write counts as sent.
    return engine_->Write(packet) >= 0;
}

void CYahooNetwork::disconnected(int reason) {
    // Only the first reason after RUNNING is kept.
    if (reason_ == DISCONNECTION_STATUS_RUNNING) {
        reason_ = reason;
    }
    // A refused login or a cut-off transport ends silently; every other reason reaches the owner.
    if (reason != DISCONNECTION_STATUS_AUTHORIZATION_FAILED && owner_ && !cutOff_) {
        owner_->networkDisconnected();
    }
}

void CYahooNetwork::ConnectionFailed(int code) {
    // active_ is cleared at the end, so a repeated failure report for the same attempt is ignored.
    if (!active_ || cutOff_) {
        return;
    }
    notConnected_ = true;
    printLog(code == kReadError    ? "Yahoo: ConnectionFailed(read error)"
             : code == kWriteError ? "Yahoo: ConnectionFailed(write error)"
                                   : "Yahoo: ConnectionFailed(etc. error)");
    disconnected(DISCONNECTION_STATUS_DISCONNECT_AND_RECONECT);
    active_ = false;
}

void CYahooNetwork::endAsLost() {
    // Set first, so bytes still arriving from the broken stream are dropped.
    outOfStep_ = true;
    ConnectionFailed(kProtocolError);
    if (engine_) {
        engine_->Disconnect();
    }
}

void CYahooNetwork::MeConnected() {
    if (cutOff_) {
        return;
    }
    printLog("Yahoo connected: OK");
    // Cleared before onConnected, so the session's first sendPacket is not refused.
    notConnected_ = false;
    onConnected();
}

void CYahooNetwork::meByteReceived(uint8_t byte) {
    if (cutOff_ || outOfStep_) {
        return;
    }
    if (expectingHeader_) {
        headerBuffer_.Append(byte);
        // Parsing starts only when the 20th header byte arrives.
        if (++headerCount_ < kHeaderLength) {
            return;
        }
        printLog("Yahoo Header Receive:");
        printLog(headerBuffer_);
        parseHeader();
        headerCount_ = 0;
        headerBuffer_.Zero();
        if (!(header_.signature == TDes8(kMark))) {
            // The stream is out of step (a length field that lied, or no Yahoo server at all):
            // nothing after it can be read, the connection is lost.
            printLog("CYahooNetwork: a packet without its YMSG mark, the connection ends");
            endAsLost();
            return;
        }
        // A bodiless packet goes to the session at once with an empty field list, and the reader
        // stays in header mode.
        if (header_.bodyLength == 0) {
            fields_.clear();
            onPacket();
            return;
        }
        expectingHeader_ = false;
        return;
    }
    // Every body byte counts towards the announced length; only the first kBodyLimit are kept.
    if (bodyCount_ < kBodyLimit) {
        body_.Append(byte);
    } else if (bodyCount_ == kBodyLimit) {
        // Logged once, on the first byte past the limit.
        printLog("CYahooNetwork: ReceivedDataArr is Full");
    }
    ++bodyCount_;
    // bodyLength is at least 1 here. For example, with bodyLength 3000, 2047 bytes are kept and
    // the packet ends at count 3000.
    if (bodyCount_ == header_.bodyLength) {
        packetDone();
    }
}

void CYahooNetwork::packetDone() {
    // A body longer than kBodyLimit is neither split nor passed to onPacket.
    const bool whole = bodyCount_ <= kBodyLimit;
    if (whole) {
        printLog("Yahoo Data Receive:");
        printLog(body_);
        splitFields(body_);
    }
    bodyCount_ = 0;
    body_.Zero();
    // The reader is reset before onPacket, so it already awaits the next header while the session
    // handles this packet.
    expectingHeader_ = true;
    if (whole) {
        onPacket();
    } else {
        printLog("CYahooNetwork: packet of " + std::to_string(header_.bodyLength) + " body bytes dropped");
    }
    // Fields are valid only during onPacket.
    fields_.clear();
}

void CYahooNetwork::parseHeader() {
    const TDesC8& h = headerBuffer_;
    // Bytes 5-7 and 10 are not read. The length is bytes 8-9, big-endian: 0x01 0x2C gives 300.
    header_.signature.Copy(h.Ptr(), 4);
    header_.version = h[4];
    header_.bodyLength = static_cast<uint16_t>(h[8] * 256 + h[9]);
    header_.service = h[11];
    header_.status = wordAt(h, 12);
    header_.sessionId = wordAt(h, 16);
}

void CYahooNetwork::splitFields(const TDesC8& body) {
    fields_.clear();
    int start = 0;
    bool valueNext = false;
    // Texts alternate key and value, and each value commits the pending pair. Text after the last
    // separator is not read.
    for (int sep = nextSeparator(body, 0); sep >= 0; sep = nextSeparator(body, start)) {
        // Each text to its real length: a body too long to keep was dropped whole and logged.
        const TDes8 text = TDes8::View(body.Ptr() + start, sep - start);
        if (valueNext) {
            fields_.setPendingValue(text);
            fields_.commitPending();
        } else {
            fields_.setPendingKey(text);
        }
        valueNext = !valueNext;
        // The next text begins past the two separator bytes.
        start = sep + 2;
    }
}
