/*
 * Builds the version-8 peer packets of a direct file send into caller-supplied buffers. Each
 * builder fills a Body, which starts with the command byte and appends little-endian numbers, and
 * writeTo then puts the two-byte length in front. The file request is afterwards passed through
 * encryptPeerPacket, which needs the loaded check table and two random draws supplied by the
 * caller.
 */
#include "PeerPackets.h"

#include "PeerCheckTable.h"

#include <string>

namespace peer {

namespace {

// kCheckSpread keeps the table position x2 below 220. kCheckFloor is the lowest byte position the
// check samples, and a range must be longer than it to get a check at all.
constexpr uint32_t kCheckMultiplier = 0x67657268;
constexpr uint32_t kCheckSpread = 220;
constexpr int kCheckFloor = 10;

// Bytes of one packet after its length field.
class Body {
public:
    // Every packet opens with its command byte, so the length that writeTo writes counts it.
    explicit Body(PeerCommand command) { u8(static_cast<uint8_t>(command)); }
    Body& u8(uint8_t v) {
        bytes_ += static_cast<char>(v);
        return *this;
    }
    // Low byte first: u16(0x1234) appends 0x34 and then 0x12, and u32 is two such halves, the low
    // half first.
    Body& u16(uint16_t v) { return u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8)); }
    Body& u32(uint32_t v) { return u16(static_cast<uint16_t>(v)).u16(static_cast<uint16_t>(v >> 16)); }
    Body& zeros(int n) {
        bytes_.append(static_cast<size_t>(n), '\0');
        return *this;
    }
    Body& bytes(const TDesC8& d) {
        bytes_.append(reinterpret_cast<const char*>(d.Ptr()), static_cast<size_t>(d.Length()));
        return *this;
    }
    // A counted text with its terminating zero.
    Body& text(const TDesC8& d) { return u16(static_cast<uint16_t>(d.Length() + 1)).bytes(d).u8(0); }

    // out is emptied before the capacity test, so a false return leaves it empty. The length field
    // leaves out its own two bytes, so a 3-byte body makes total 5 and a field of 3.
    bool writeTo(TDes8& out) const {
        const int total = 2 + static_cast<int>(bytes_.size());
        out.Zero();
        if (total > out.MaxLength()) {
            return false;
        }
        const uint16_t n = static_cast<uint16_t>(bytes_.size());
        out.Append(static_cast<uint8_t>(n));
        out.Append(static_cast<uint8_t>(n >> 8));
        out.Append(reinterpret_cast<const uint8_t*>(bytes_.data()), static_cast<int>(bytes_.size()));
        return true;
    }

private:
    std::string bytes_;
};

} // namespace

bool buildInitPacket(const Handshake& h, TDes8& out) {
    Body b(PeerCommand::Handshake);
    b.u16(kProtocolVersion).u16(0x002B).u32(h.peerUin).u16(0).u32(0).u32(h.ownUin).u32(0).u32(0).u8(4).u32(0);
    // The cookie goes out in reverse array order, byte 3 first.
    for (int i = 3; i >= 0; --i) {
        b.u8(h.cookie[i]);
    }
    b.u32(0x50).u32(3).u32(0);
    return b.writeTo(out);
}

bool buildOk(TDes8& out) {
    // The command byte is the low byte of the 1.
    Body b(PeerCommand::Ok);
    b.u8(0).u16(0);
    return b.writeTo(out);
}

bool buildMessageInit(TDes8& out) {
    Body b(PeerCommand::MessageInit);
    b.u32(10).u32(1).zeros(20).u32(0x00040001);
    return b.writeTo(out);
}

bool buildV8FileRequest(uint16_t sequence, const TDesC8& path, const TDesC8& name, uint32_t size,
                        const CPeerCheckTable& table, uint32_t r1, uint32_t r2, TDes8& out) {
    Body b(PeerCommand::FileRequest);
    // These four zero bytes hold the place that encryptPeerPacket later overwrites with the check.
    b.u32(0); // the check's place
    b.u16(0x07EE).u16(0x000E).u16(sequence).zeros(12).u16(3).u32(0);
    b.text(path).u32(0).text(name).u32(size).u32(0);
    if (!b.writeTo(out)) {
        return false;
    }
    // Offset 3 skips the length field and the command byte. The body here is 46 bytes plus both
    // names, well above the floor of 10, so the check is always applied once writeTo succeeds.
    encryptPeerPacket(out, 3, out.Length() - 3, table, r1, r2);
    return true;
}

bool buildFileInfo(uint32_t size, const TDesC8& login, TDes8& out) {
    // Worked limit: length field 2, command 1, four numbers 16, text count 2, a 78-byte login and
    // its zero 1 make exactly 100.
    if (login.Length() > kLoginLimit) {
        out.Zero();
        return false;
    }
    Body b(PeerCommand::FileInit);
    b.u32(0).u32(1).u32(size).u32(kSpeed).text(login);
    return b.writeTo(out);
}

bool buildTransferStart(const TDesC8& name, uint32_t size, TDes8& out) {
    Body b(PeerCommand::FileRequest);
    b.u8(0).text(name).u16(1).u8(0).u32(size).u32(0).u32(kSpeed);
    return b.writeTo(out);
}

bool buildFilePart(const TDesC8& data, TDes8& out) {
    Body b(PeerCommand::FileData);
    b.bytes(data);
    return b.writeTo(out);
}

void encryptPeerPacket(TDes8& packet, int offset, int size, const CPeerCheckTable& table, uint32_t r1,
                       uint32_t r2) {
    // When the range is too short to sample a byte above the floor, or lies outside the packet,
    // the packet is left as it is.
    if (size <= kCheckFloor || offset < 0 || offset + size > packet.Length()) {
        return;
    }
    auto at = [&](int i) -> uint8_t& { return packet[offset + i]; };
    // m1 picks a byte position from kCheckFloor up to one less than the size, capped at 254. For
    // example, size 60 and r1 7 give 7 % 50 + 10 = 17.
    const uint32_t m1 = r1 % static_cast<uint32_t>((size < 255 ? size : 255) - kCheckFloor) + kCheckFloor;
    // x1 and x3 are inverted bytes; x1 is taken from the packet before any scrambling.
    const uint32_t x1 = at(static_cast<int>(m1)) ^ 0xFFu;
    const uint32_t x2 = r2 % kCheckSpread;
    const uint32_t x3 = table.at(x2) ^ 0xFFu;
    const uint32_t b1 = static_cast<uint32_t>(at(4)) << 24 | static_cast<uint32_t>(at(6)) << 16 |
                        static_cast<uint32_t>(at(4)) << 8 | at(6);
    // check packs m1, x1, x2 and x3 from the high byte down and mixes in bytes 4 and 6 of the
    // plain packet, so it must be computed before the loop below changes them.
    const uint32_t check = (m1 << 24 | x1 << 16 | x2 << 8 | x3) ^ b1;
    // The product and the sum wrap mod 2^32.
    const uint32_t key = static_cast<uint32_t>(size) * kCheckMultiplier + check;
    for (int i = 0; i < (size + 3) / 4 && i + 4 <= size; i += 4) {
        const uint32_t h = key + table.at(static_cast<uint32_t>(i));
        for (int k = 0; k < 4; ++k) {
            at(i + k) ^= static_cast<uint8_t>(h >> (8 * k));
        }
    }
    // This is written after the scramble, so the first four bytes end up holding the check, low
    // byte first, whatever the loop did to them.
    for (int k = 0; k < 4; ++k) {
        at(k) = static_cast<uint8_t>(check >> (8 * k));
    }
}

} // namespace peer
