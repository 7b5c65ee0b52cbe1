#pragma once
// A running write position in a frame whose length is already set: each put moves on by the
// field's width, whether or not the field fitted (the codec's puts write nothing outside).
#include "Descriptors.h"
#include "OscarCodec.h"

#include <cstdint>
#include <cstring>
#include <string>

// A zeroed buffer of exactly length bytes, for a frame or block sized to its content.
inline TDes8 sizedBuffer(int length) {
    return TDes8(std::string(static_cast<size_t>(length < 0 ? 0 : length), '\0'), length < 0 ? 0 : length);
}

class CFrameCursor {
public:
    CFrameCursor(TDes8& frame, int at) : frame_(frame), at_(at) {}

    int position() const { return at_; }

    void u8(uint8_t v) { at_ += putU8(at_, v, frame_); }
    void u16(uint16_t v) { at_ += putU16(at_, v, frame_); }
    void u32(uint32_t v) { at_ += putU32(at_, v, frame_); }
    void u16le(uint16_t v) {
        u8(static_cast<uint8_t>(v));
        u8(static_cast<uint8_t>(v >> 8));
    }
    void u32le(uint32_t v) {
        u16le(static_cast<uint16_t>(v));
        u16le(static_cast<uint16_t>(v >> 16));
    }
    void bytes(const TDesC8& src) { bytes(src.Ptr(), src.Length()); }
    // All of the bytes or none, as putBytes puts them, without a descriptor around them.
    void bytes(const uint8_t* src, int count) {
        if (!src || count <= 0) {
            return;
        }
        if (fieldInside(at_, count, frame_.Length())) {
            // The two may share storage.
            std::memmove(frame_.MutablePtr() + at_, src, static_cast<size_t>(count));
        }
        at_ += count;
    }

    void tlv(uint16_t type, const TDesC8& value) {
        u16(type);
        u16(static_cast<uint16_t>(value.Length()));
        bytes(value);
    }
    void tlvU8(uint16_t type, uint8_t value) {
        u16(type);
        u16(1);
        u8(value);
    }
    void tlvU16(uint16_t type, uint16_t value) {
        u16(type);
        u16(2);
        u16(value);
    }
    void tlvU32(uint16_t type, uint32_t value) {
        u16(type);
        u16(4);
        u32(value);
    }

private:
    TDes8& frame_;
    int at_;
};
