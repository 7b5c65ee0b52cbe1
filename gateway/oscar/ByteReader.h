#pragma once
// A cursor over a received packet through which every length taken from the wire is checked
// before it is used.
//
// Each read either lies wholly inside the packet and moves the cursor on, or fails: it then
// returns 0 (or nothing), leaves the cursor where it was, and the reader stays failed, so a
// parser can read a whole record and test ok() once at the end.
#include "Descriptors.h"

#include <cstdint>

// One TLV as it lies in the packet: its value is `length` bytes from `valueOffset`.
struct CTlv {
    uint16_t type = 0;
    uint16_t length = 0;
    int valueOffset = 0;
};

class CByteReader {
public:
    // Reads src from offset on; an offset outside src fails the reader at once.
    // (inline, like the reads below: every frame makes a few readers)
    explicit CByteReader(const TDesC8& src, int offset = 0) : bytes_(src.Ptr()), length_(src.Length()) {
        if (offset < 0 || offset > length_) {
            ok_ = false;
        } else {
            position_ = offset;
        }
    }
    // The reader does not keep the packet alive.
    CByteReader(TDesC8&& src, int offset = 0) = delete;

    bool ok() const { return ok_; }
    int position() const { return position_; }
    int remaining() const { return ok_ ? length_ - position_ : 0; }
    // True when count more bytes lie inside the packet (a negative count never does).
    bool has(int count) const { return ok_ && count >= 0 && count <= length_ - position_; }

    // (inline: the parsers read every field through these)
    uint8_t u8() {
        if (!has(1)) {
            fail();
            return 0;
        }
        return bytes_[position_++];
    }
    uint16_t u16() {
        if (!has(2)) {
            fail();
            return 0;
        }
        const uint8_t* at = bytes_ + position_;
        position_ += 2;
        return static_cast<uint16_t>(at[0] << 8 | at[1]);
    }
    uint32_t u32() {
        if (!has(4)) {
            fail();
            return 0;
        }
        const uint8_t* at = bytes_ + position_;
        position_ += 4;
        return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3];
    }
    // Little-endian fields of the ICQ records.
    uint16_t u16le() {
        const uint16_t value = u16();
        return static_cast<uint16_t>(value >> 8 | value << 8);
    }
    uint32_t u32le();

    bool skip(int count) {
        if (!has(count)) {
            return fail();
        }
        position_ += count;
        return true;
    }
    // Moves to an absolute position inside the packet (its end included).
    bool seek(int position);

    // count bytes into dst, which is emptied first. Fails (dst left empty) when the packet does
    // not hold them or dst cannot take them; a parser that drops a field too long for its buffer
    // tests has() and MaxLength() first and skips it.
    bool bytes(int count, TDes8& dst);
    // count bytes where they lie, as a view (see TDes8::View) valid while the packet is; fails
    // (out left empty) when the packet does not hold them.
    bool view(int count, TDes8& out) {
        if (!has(count)) {
            out.SetView(nullptr, 0);
            return fail();
        }
        out.SetView(bytes_ + position_, count);
        position_ += count;
        return true;
    }
    // A length-prefixed field: a u8 or u16 length, then that many bytes.
    bool bytesU8(TDes8& dst);
    bool bytesU16(TDes8& dst);

    // The TLV at the cursor; the cursor moves past its value. Fails when its value runs past
    // the packet.
    bool tlv(CTlv& out) {
        if (!has(4)) {
            return fail();
        }
        const uint8_t* at = bytes_ + position_;
        const int length = at[2] << 8 | at[3];
        if (length > length_ - position_ - 4) {
            return fail();
        }
        out.type = static_cast<uint16_t>(at[0] << 8 | at[1]);
        out.length = static_cast<uint16_t>(length);
        out.valueOffset = position_ + 4;
        position_ += 4 + length;
        return true;
    }

private:
    bool fail() {
        ok_ = false;
        return false;
    }

    // The packet's bytes, read where they lie: the packet outlives its readers.
    const uint8_t* bytes_;
    int length_;
    int position_ = 0;
    bool ok_ = true;
};
