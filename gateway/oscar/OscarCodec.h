#pragma once
// The byte layer of OSCAR: big-endian get and put on descriptors, TLV sizes and the in-place
// byte reversal for the little-endian ICQ fields.
//
// Nothing here reads or writes outside a descriptor's length: a get whose field does not lie
// wholly inside the source returns 0 (or an empty buffer), a put whose field does not lie wholly
// inside the destination's length writes nothing. Puts still return the field's width, so a
// caller's running offset stays where the layout says.
#include "Descriptors.h"

#include <cstdint>

// FLAP and SNAC header sizes.
constexpr int kFlapHeaderSize = 6;
constexpr int kSnacHeaderSize = 10;
constexpr uint8_t kFlapStart = 0x2A;

// True when [offset, offset + count) lies inside the first `length` bytes.
constexpr bool fieldInside(int offset, int count, int length) {
    return offset >= 0 && count >= 0 && offset <= length && count <= length - offset;
}

// ---- reading (inline: every parser reads its fields through these) ----

inline uint8_t getU8(int offset, const TDesC8& src) {
    return fieldInside(offset, 1, src.Length()) ? src.Ptr()[offset] : 0;
}

inline uint16_t getU16(int offset, const TDesC8& src) {
    if (!fieldInside(offset, 2, src.Length())) {
        return 0;
    }
    const uint8_t* p = src.Ptr() + offset;
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

inline uint32_t getU32(int offset, const TDesC8& src) {
    if (!fieldInside(offset, 4, src.Length())) {
        return 0;
    }
    const uint8_t* p = src.Ptr() + offset;
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// count bytes from offset in a buffer of 1600; a count of 1600 or more is cut to 1599. Empty when
// the source does not hold offset + count bytes.
TFixedBuf8<1600> getBytes(int offset, int count, const TDesC8& src);
// The same in a buffer of 2148; a count of 2148 or more is cut to 2147.
TFixedBuf8<2148> getLongBytes(int offset, int count, const TDesC8& src);
// count is cut to dst's capacity and to the work buffer (1600 or 2148); dst receives the bytes
// when src holds them all and becomes empty otherwise.
void getBytesInto(int offset, int count, const TDesC8& src, TDes8& dst);
void getLongBytesInto(int offset, int count, const TDesC8& src, TDes8& dst);

// 4 + the value length of the TLV at offset, or -1 when its header or its value runs past src.
inline int tlvSize(int offset, const TDesC8& src) {
    if (!fieldInside(offset, 4, src.Length())) {
        return -1;
    }
    const int size = 4 + getU16(offset + 2, src);
    return fieldInside(offset, size, src.Length()) ? size : -1;
}

// The text read digit by digit ('0' counts 0) without checking that the bytes are digits.
uint32_t parseUInt(const TDesC8& text);

// ---- writing (the destination's length is set to the whole frame first) ----

// (inline: every writer puts its fields through these)
inline int putU8(int offset, uint8_t value, TDes8& dst) {
    if (fieldInside(offset, 1, dst.Length())) {
        dst.MutablePtr()[offset] = value;
    }
    return 1;
}

inline int putU16(int offset, uint16_t value, TDes8& dst) {
    if (fieldInside(offset, 2, dst.Length())) {
        uint8_t* at = dst.MutablePtr() + offset;
        at[0] = static_cast<uint8_t>(value >> 8);
        at[1] = static_cast<uint8_t>(value);
    }
    return 2;
}

// High half first.
inline int putU32(int offset, uint32_t value, TDes8& dst) {
    if (fieldInside(offset, 4, dst.Length())) {
        uint8_t* at = dst.MutablePtr() + offset;
        at[0] = static_cast<uint8_t>(value >> 24);
        at[1] = static_cast<uint8_t>(value >> 16);
        at[2] = static_cast<uint8_t>(value >> 8);
        at[3] = static_cast<uint8_t>(value);
    }
    return 4;
}
// At offset 0; sequence and length keep their low 16 bits.
int putFlapHeader(int channel, uint32_t sequence, uint32_t length, TDes8& dst);
int putSnacHeader(int offset, TDes8& dst, uint16_t family, uint16_t subtype, uint8_t flag1, uint8_t flag2,
                  uint32_t requestId);
// All of src or nothing; returns src's length either way.
int putBytes(int offset, const TDesC8& src, TDes8& dst);
// Turns bytes offset .. offset + count - 1 around in place: a big-endian field becomes
// little-endian and back. Nothing when the run leaves dst's length.
int reverseBytes(int offset, int count, TDes8& dst);
