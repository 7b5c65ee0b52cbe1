/*
 * Holds the out-of-line half of the OSCAR byte layer: bounded cut-outs into fixed buffers, the
 * FLAP and SNAC header writers, an overlap-tolerant copy and an in-place byte reversal. Every
 * access is guarded by fieldInside, so a field that leaves the descriptor is skipped while the put
 * still returns its width.
 */
#include "OscarCodec.h"

#include <cstring>

namespace {

bool inside(int offset, int count, int length) {
    return fieldInside(offset, count, length);
}

// A negative offset or count fails fieldInside and gives an empty buffer, never a partial one.
template <int N>
TFixedBuf8<N> cutBytes(int offset, int count, const TDesC8& src) {
    TFixedBuf8<N> out;
    if (count >= N) {
        count = N - 1;
    }
    if (inside(offset, count, src.Length())) {
        out.Append(src.Ptr() + offset, count);
    }
    return out;
}

// dst is emptied before the bounds check, so a failed cut leaves it empty rather than holding its
// old bytes; a count of zero or less does the same.
template <int N>
void cutBytesInto(int offset, int count, const TDesC8& src, TDes8& dst) {
    if (count > dst.MaxLength()) {
        count = dst.MaxLength();
    }
    if (count > N) {
        count = N;
    }
    dst.Zero();
    if (count > 0 && inside(offset, count, src.Length())) {
        dst.Append(src.Ptr() + offset, count);
    }
}

} // namespace

TFixedBuf8<1600> getBytes(int offset, int count, const TDesC8& src) {
    return cutBytes<1600>(offset, count, src);
}

TFixedBuf8<2148> getLongBytes(int offset, int count, const TDesC8& src) {
    return cutBytes<2148>(offset, count, src);
}

void getBytesInto(int offset, int count, const TDesC8& src, TDes8& dst) {
    cutBytesInto<1600>(offset, count, src, dst);
}

void getLongBytesInto(int offset, int count, const TDesC8& src, TDes8& dst) {
    cutBytesInto<2148>(offset, count, src, dst);
}

// Each byte adds its value minus '0' after the total is multiplied by 10; for example, "5190"
// gives ((5·10+1)·10+9)·10+0 = 5190.
uint32_t parseUInt(const TDesC8& text) {
    uint32_t value = 0;
    for (int i = 0; i < text.Length(); ++i) {
        value = value * 10 + static_cast<uint32_t>(text.Ptr()[i] - '0');
    }
    return value;
}

// dst's length must already cover 6 bytes, or nothing is written. 6 is returned either way, so the
// caller's offset still moves past the header.
int putFlapHeader(int channel, uint32_t sequence, uint32_t length, TDes8& dst) {
    if (inside(0, kFlapHeaderSize, dst.Length())) {
        putU8(0, kFlapStart, dst);
        putU8(1, static_cast<uint8_t>(channel), dst);
        putU16(2, static_cast<uint16_t>(sequence), dst);
        putU16(4, static_cast<uint16_t>(length), dst);
    }
    return kFlapHeaderSize;
}

// The 10 bytes are family, subtype, two flag bytes and the 4-byte request id, all big-endian.
int putSnacHeader(int offset, TDes8& dst, uint16_t family, uint16_t subtype, uint8_t flag1, uint8_t flag2,
                  uint32_t requestId) {
    if (inside(offset, kSnacHeaderSize, dst.Length())) {
        putU16(offset, family, dst);
        putU16(offset + 2, subtype, dst);
        putU8(offset + 4, flag1, dst);
        putU8(offset + 5, flag2, dst);
        putU32(offset + 6, requestId, dst);
    }
    return kSnacHeaderSize;
}

int putBytes(int offset, const TDesC8& src, TDes8& dst) {
    const int count = src.Length();
    if (count > 0 && inside(offset, count, dst.Length())) {
        // The two may share storage.
        std::memmove(&dst[offset], src.Ptr(), static_cast<size_t>(count));
    }
    return count;
}

// Bytes are swapped from both ends toward the middle; an odd count leaves the middle byte in
// place. For example, 12 34 56 78 becomes 78 56 34 12.
int reverseBytes(int offset, int count, TDes8& dst) {
    if (inside(offset, count, dst.Length())) {
        for (int i = offset, j = offset + count - 1; i < j; ++i, --j) {
            const uint8_t t = dst[i];
            dst[i] = dst[j];
            dst[j] = t;
        }
    }
    return count;
}
