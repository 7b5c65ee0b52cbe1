#pragma once
// Rebuilds whole FLAP frames from the bytes a socket delivers, a byte or a received block at a
// time, in buffers allocated once.
//
// While it waits for a frame start it drops every byte but 0x2A, so it falls back into step
// after garbage; a 0x2A inside a payload is payload. A frame with an empty payload is complete
// with its header. The payload buffer holds the longest payload the header's 16-bit length can
// announce. A frame longer than the payload limit is counted off without its payload and then
// handed over as complete and oversized, so its owner can report it and the next frame is found
// where it starts.
#include "Descriptors.h"
#include "OscarCodec.h"

#include <cstdint>
#include <cstring>

class CAIMPacket {
public:
    static constexpr int kPayloadCapacity = 0xFFFF;

    CAIMPacket();

    // One received byte, in stream order. The owner tests isComplete after each byte and calls
    // reset once it has analysed the frame; bytes given to a complete frame are dropped.
    void addByte(uint8_t byte);
    // Bytes of a received block, in stream order, up to the end of the first frame they complete;
    // the count taken. Gives the same frames as addByte on each byte, at block speed. A frame
    // that lies wholly in the block is read in place: its payload is then the block's own bytes,
    // valid while they are and until reset.
    // (inline: in step with a frame that lies wholly in the block, as most are, it is read in
    // place at once)
    int addBytes(const uint8_t* bytes, int length) {
        if (phase_ == Phase::Header && headerCount_ == 0 && length > 0 && *bytes == kFlapStart &&
            takeInPlace(bytes, length)) {
            return kFlapHeaderSize + expected_;
        }
        return addBlockBytes(bytes, length);
    }
    bool isComplete() const { return phase_ == Phase::Complete; }
    // Some bytes of a frame have come, and not the whole frame.
    bool isBegun() const {
        return phase_ != Phase::Complete && (phase_ != Phase::Header || headerCount_ > 0);
    }
    // A complete frame whose payload was longer than the limit: its header is kept, its payload
    // is empty.
    bool isOversized() const { return oversized_; }
    // Back to waiting for a frame start; the buffers are kept. (inline: once a frame)
    void reset() {
        phase_ = Phase::Header;
        headerCount_ = 0;
        payloadCount_ = 0;
        expected_ = 0;
        oversized_ = false;
        payload_.Zero();
        if (inPlace_) {
            inPlace_ = false;
            view_.SetView(nullptr, 0);
        }
    }
    // The longest payload kept, cut to the buffer; the buffer's capacity unless set lower.
    void setPayloadLimit(int limit);
    int payloadLimit() const { return limit_; }

    // The header's length field once the header is in, else -1.
    int payloadLength() const;
    // (inline: every frame is routed by these)
    uint8_t channel() const { return getU8(1, header_); }
    uint16_t sequence() const { return getU16(2, header_); }
    // The big-endian words at payload offsets 0 and 2; 0 when the payload does not hold them.
    uint16_t snacFamily() const { return getU16(0, payload()); }
    uint16_t snacSubtype() const { return getU16(2, payload()); }
    // The SNAC's request id, which a reply carries back; 0 when the payload does not hold it.
    uint32_t snacRequestId() const { return getU32(6, payload()); }

    const TDesC8& header() const { return header_; }
    const TDesC8& payload() const {
        if (inPlace_) {
            return view_;
        }
        return payload_;
    }

private:
    enum class Phase { Header, Payload, Complete };

    void headerDone();
    // addBytes past its in-place case: headers and payloads split across blocks, garbage.
    int addBlockBytes(const uint8_t* bytes, int length);
    // A whole frame at bytes, its payload left where it is; false when the bytes do not hold one
    // the limit keeps.
    bool takeInPlace(const uint8_t* bytes, int length) {
        if (length < kFlapHeaderSize) {
            return false;
        }
        const int expected = bytes[4] << 8 | bytes[5];
        if (expected == 0 || expected > limit_ || expected > length - kFlapHeaderSize) {
            return false;
        }
        std::memcpy(header_.MutablePtr(), bytes, kFlapHeaderSize);
        expected_ = payloadCount_ = expected;
        payload_.Zero();
        view_.SetView(bytes + kFlapHeaderSize, expected);
        inPlace_ = true;
        phase_ = Phase::Complete;
        return true;
    }

    TFixedBuf8<6> header_;
    TFixedBuf8<kPayloadCapacity> payload_;
    TDes8 view_;
    bool inPlace_ = false;
    Phase phase_ = Phase::Header;
    int headerCount_ = 0;
    int payloadCount_ = 0;
    int expected_ = 0;
    int limit_ = kPayloadCapacity;
    bool oversized_ = false;
};
