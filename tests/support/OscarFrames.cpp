/*
 * Builds and takes apart OSCAR bytes held in std::string. The u8 to u32le helpers write
 * fixed-width integers, and tlv, snac and flap nest them into values, SNAC headers and FLAP
 * frames. splitFlaps, parseSnac and parseTlvs read these layouts back big-endian through read16
 * and report cut-off input instead of reading past it. bytes and hex convert between readable hex
 * text and raw bytes.
 */
#include "OscarFrames.h"

#include <cctype>

namespace kavio::test::oscar {

namespace {

uint16_t read16(const std::string& s, size_t at) {
    // Big-endian: bytes 0x12 0x34 give 0x1234. Callers make sure that at + 1 is inside the string.
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) << 8 | static_cast<uint8_t>(s[at + 1]));
}

int nibble(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

} // namespace

std::string u8(uint8_t v) {
    return std::string(1, static_cast<char>(v));
}

std::string u16(uint16_t v) {
    // Big-endian, so 0x1234 becomes 12 34; u16le below writes 34 12.
    return u8(static_cast<uint8_t>(v >> 8)) + u8(static_cast<uint8_t>(v));
}

std::string u32(uint32_t v) {
    return u16(static_cast<uint16_t>(v >> 16)) + u16(static_cast<uint16_t>(v));
}

std::string u16le(uint16_t v) {
    return u8(static_cast<uint8_t>(v)) + u8(static_cast<uint8_t>(v >> 8));
}

std::string u32le(uint32_t v) {
    return u16le(static_cast<uint16_t>(v)) + u16le(static_cast<uint16_t>(v >> 16));
}

std::string tlv(uint16_t type, const std::string& value) {
    return u16(type) + u16(static_cast<uint16_t>(value.size())) + value;
}

std::string snac(uint16_t family, uint16_t subtype, uint32_t requestId, const std::string& body,
                 uint16_t flags) {
    // Ten header bytes: family, subtype and flags, then the 32-bit request id.
    return u16(family) + u16(subtype) + u16(flags) + u32(requestId) + body;
}

std::string flap(uint8_t channel, uint16_t sequence, const std::string& payload) {
    // Six header bytes: the 0x2A marker, the channel, the sequence and the payload length.
    return u8(0x2A) + u8(channel) + u16(sequence) + u16(static_cast<uint16_t>(payload.size())) + payload;
}

std::string bytes(const std::string& hexText) {
    std::string out;
    int high = -1;
    for (char c : hexText) {
        const int n = nibble(c);
        if (n < 0) {
            continue;
        }
        // Nibbles pair up in order and non-hex characters are ignored. So "2A 0" gives one byte,
        // 0x2A, and a lone last nibble is dropped.
        if (high < 0) {
            high = n;
        } else {
            out += static_cast<char>(high << 4 | n);
            high = -1;
        }
    }
    return out;
}

std::string hex(const std::string& data) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < data.size(); ++i) {
        const auto b = static_cast<uint8_t>(data[i]);
        if (i > 0) {
            out += ' ';
        }
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

std::vector<Flap> splitFlaps(const std::string& stream, size_t* rest) {
    std::vector<Flap> frames;
    size_t at = 0;
    while (at < stream.size()) {
        if (static_cast<uint8_t>(stream[at]) != 0x2A) {
            ++at;
            continue;
        }
        // The six-byte header and then the payload must both fit. Checking size - at first keeps
        // the later subtraction from wrapping.
        if (stream.size() - at < 6) {
            break;
        }
        const size_t length = read16(stream, at + 4);
        if (stream.size() - at - 6 < length) {
            break;
        }
        frames.push_back(
            {static_cast<uint8_t>(stream[at + 1]), read16(stream, at + 2), stream.substr(at + 6, length)});
        at += 6 + length;
    }
    // Counts the bytes from the first cut-off frame on, or 0 when everything was consumed.
    if (rest) {
        *rest = stream.size() - at;
    }
    return frames;
}

std::optional<Snac> parseSnac(const std::string& payload) {
    if (payload.size() < 10) {
        return std::nullopt;
    }
    Snac s;
    s.family = read16(payload, 0);
    s.subtype = read16(payload, 2);
    s.flags = read16(payload, 4);
    // The request id is built from two 16-bit halves, high half first.
    s.requestId = static_cast<uint32_t>(read16(payload, 6)) << 16 | read16(payload, 8);
    s.body = payload.substr(10);
    return s;
}

std::optional<std::vector<Tlv>> parseTlvs(const std::string& list) {
    std::vector<Tlv> out;
    size_t at = 0;
    // An empty list yields an empty vector, not nullopt; a single truncated TLV fails the whole
    // list.
    while (at < list.size()) {
        if (list.size() - at < 4) {
            return std::nullopt;
        }
        const size_t length = read16(list, at + 2);
        if (list.size() - at - 4 < length) {
            return std::nullopt;
        }
        out.push_back({read16(list, at), list.substr(at + 4, length)});
        at += 4 + length;
    }
    return out;
}

} // namespace kavio::test::oscar
