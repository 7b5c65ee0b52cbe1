/*
 * Holds the reads of CByteReader that are not inline: a little-endian 32-bit read, an absolute
 * seek, and the copying reads. Each keeps the reader's rule that a failed read leaves the cursor
 * in place and the reader failed.
 */
#include "ByteReader.h"

#include "OscarCodec.h"

uint32_t CByteReader::u32le() {
    const uint32_t v = u32();
    // The four bytes are reversed, so wire bytes 01 02 03 04 give 0x04030201. A failed u32 returns
    // 0, which stays 0.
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

bool CByteReader::bytesU8(TDes8& dst) {
    const int start = position_;
    const int count = u8();
    if (ok_ && bytes(count, dst)) {
        return true;
    }
    // The length read has already moved the cursor, so it is put back to where the field started.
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
