/*
 * Rebuilds FLAP frames through three phases: Header, Payload, Complete. addByte and addBlockBytes
 * walk the same phases, and headerDone turns a full six-byte header into a payload count. A
 * complete frame stays complete, and drops later bytes, until the owner calls reset. Block input
 * skips garbage with memchr and can take a whole frame in place.
 */
#include "AIMPacket.h"

#include "OscarCodec.h"

#include <algorithm>
#include <cstring>

CAIMPacket::CAIMPacket() {
    header_.SetLength(kFlapHeaderSize);
}

void CAIMPacket::setPayloadLimit(int limit) {
    // Clamps to 0..kPayloadCapacity: -5 gives 0, 70000 gives 65535.
    limit_ = limit < 0 ? 0 : limit > kPayloadCapacity ? kPayloadCapacity : limit;
}

void CAIMPacket::addByte(uint8_t byte) {
    switch (phase_) {
    case Phase::Header:
        // Bytes before a frame start are dropped one by one.
        if (headerCount_ == 0 && byte != kFlapStart) {
            return;
        }
        header_[headerCount_++] = byte;
        if (headerCount_ == kFlapHeaderSize) {
            headerDone();
        }
        return;
    case Phase::Payload:
        if (!oversized_) {
            payload_.Append(byte);
        }
        // An oversized payload is still counted, so the frame ends at its true length.
        if (++payloadCount_ == expected_) {
            phase_ = Phase::Complete;
        }
        return;
    case Phase::Complete:
        return;
    }
}

int CAIMPacket::addBlockBytes(const uint8_t* bytes, int length) {
    int taken = 0;
    while (taken < length && phase_ != Phase::Complete) {
        const uint8_t* at = bytes + taken;
        const int left = length - taken;
        if (phase_ == Phase::Header) {
            if (headerCount_ == 0) {
                // Garbage before a frame start is skipped in one search; in step, none is needed.
                const auto* start =
                    *at == kFlapStart ? at : static_cast<const uint8_t*>(std::memchr(at, kFlapStart, left));
                if (start == nullptr) {
                    return length;
                }
                taken += static_cast<int>(start - at);
                if (takeInPlace(start, length - taken)) {
                    // Garbage skipped, plus the header, plus the payload.
                    return taken + kFlapHeaderSize + expected_;
                }
                // No whole keepable frame here (split, empty or over the limit): take the start
                // byte and continue byte-wise and chunk-wise.
                addByte(kFlapStart);
                ++taken;
                continue;
            }
            // Never copies past the six header bytes; the rest of the block waits for the payload
            // branch.
            const int n = std::min(left, kFlapHeaderSize - headerCount_);
            std::memcpy(&header_[headerCount_], at, n);
            headerCount_ += n;
            taken += n;
            if (headerCount_ == kFlapHeaderSize) {
                headerDone();
            }
        } else {
            const int n = std::min(left, expected_ - payloadCount_);
            if (!oversized_) {
                payload_.Append(at, n);
            }
            payloadCount_ += n;
            taken += n;
            if (payloadCount_ == expected_) {
                phase_ = Phase::Complete;
            }
        }
    }
    return taken;
}

void CAIMPacket::headerDone() {
    headerCount_ = 0;
    payloadCount_ = 0;
    payload_.Zero();
    // A length of 0 must complete here: in Payload the first increment would give 1 and never
    // equal 0.
    expected_ = getU16(4, header_);
    if (expected_ == 0) {
        phase_ = Phase::Complete;
    } else {
        // A payload over the limit is counted off but not kept.
        oversized_ = expected_ > limit_;
        phase_ = Phase::Payload;
    }
}

int CAIMPacket::payloadLength() const {
    // Returns -1 until a header is complete; in-place frames report their length, since they are
    // already Complete.
    if (phase_ == Phase::Header) {
        return -1;
    }
    return getU16(4, header_);
}
