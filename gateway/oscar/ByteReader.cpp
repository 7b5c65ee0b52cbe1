#include "ByteReader.h"

#include "OscarCodec.h"

CByteReader::CByteReader(const TDesC8& src, int offset) : src_(src), position_(0) {
    if (offset < 0 || offset > src_.Length()) {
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
    if (!ok_ || position < 0 || position > src_.Length()) {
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
    dst.Append(src_.Ptr() + position_, count);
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
    const int size = ok_ ? tlvSize(position_, src_) : -1;
    if (size < 0) {
        return fail();
    }
    out.type = getU16(position_, src_);
    out.length = static_cast<uint16_t>(size - 4);
    out.valueOffset = position_ + 4;
    position_ += size;
    return true;
}
