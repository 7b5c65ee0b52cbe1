#pragma once
// A small OSCAR encoder and decoder of its own, for fake servers and for checking the gateway's
// codec against something written apart from it. Bytes are std::string.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavio::test::oscar {

std::string u8(uint8_t v);
std::string u16(uint16_t v);
std::string u32(uint32_t v);
std::string u16le(uint16_t v);
std::string u32le(uint32_t v);

// Type, length, value.
std::string tlv(uint16_t type, const std::string& value);
// The 10-byte SNAC header followed by the body.
std::string snac(uint16_t family, uint16_t subtype, uint32_t requestId, const std::string& body = "",
                 uint16_t flags = 0);
// A whole FLAP frame.
std::string flap(uint8_t channel, uint16_t sequence, const std::string& payload);

// Hex text such as "2A 02 00 01" (blanks ignored) as bytes, and bytes as "2a 02 00 01".
std::string bytes(const std::string& hex);
std::string hex(const std::string& bytes);

struct Flap {
    uint8_t channel = 0;
    uint16_t sequence = 0;
    std::string payload;
};

struct Snac {
    uint16_t family = 0;
    uint16_t subtype = 0;
    uint16_t flags = 0;
    uint32_t requestId = 0;
    std::string body;
};

struct Tlv {
    uint16_t type = 0;
    std::string value;
};

// Splits a byte stream into whole frames; bytes before a 0x2A are skipped, a cut-off frame at the
// end is left out (and counted in *rest when given).
std::vector<Flap> splitFlaps(const std::string& stream, size_t* rest = nullptr);
std::optional<Snac> parseSnac(const std::string& payload);
// Every TLV of a list; nothing when one runs past the end.
std::optional<std::vector<Tlv>> parseTlvs(const std::string& list);

} // namespace kavio::test::oscar
