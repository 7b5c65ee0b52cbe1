#include "ByteReader.h"

#include "OscarCodec.h"

CByteReader::CByteReader(const TDesC8& src, int offset) : bytes_(src.Ptr()), length_(src.Length()) {
    if (offset < 0 || offset > length_) {
        ok_ = false;
    } else {
        position_ = offset;
    }
}

uint16_t CByteReader::u16le() {
    const uint16_t value = u16();
    return static_cast<uint16_t>(value >> 8 | value << 8);
}

uint32_t CByteReader::u32le() {
    const uint32_t v = u32();
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

bool CByteReader::seek(int position) {
    if (!ok_ || position < 0 || position > length_) {
        return fail();
    }
    position_ = position;
    return true;
}

bool CByteReader::bytes(int count, TDes8& dst) {
    dst.Zero();
    if (!has(count) || count > dst.MaxLength()) {
        return fail();
    }
    dst.Append(bytes_ + position_, count);
    position_ += count;
    return true;
}

bool CByteReader::view(int count, TDes8& out) {
    out.SetView(nullptr, 0);
    if (!has(count)) {
        return fail();
    }
    out.SetView(bytes_ + position_, count);
    position_ += count;
    return true;
}

bool CByteReader::bytesU8(TDes8& dst) {
    const int start = position_;
    const int count = u8();
    if (ok_ && bytes(count, dst)) {
        return true;
    }
    position_ = start;
    return fail();
}

bool CByteReader::bytesU16(TDes8& dst) {
    const int start = position_;
    const int count = u16();
    if (ok_ && bytes(count, dst)) {
        return true;
    }
    position_ = start;
    return fail();
}

bool CByteReader::tlv(CTlv& out) {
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
