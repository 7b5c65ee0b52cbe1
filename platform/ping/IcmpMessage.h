#pragma once
// One ICMP message as it travels: type, sub-type (code), checksum, identifier, sequence number,
// then the data.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ping {

enum class IcmpType : uint8_t { EchoReply = 0, EchoRequest = 8 };

inline constexpr std::size_t IcmpHeaderSize = 8;

struct IcmpMessage {
    uint8_t Type = 0;
    uint8_t SubType = 0;
    uint16_t Identifier = 0;
    uint16_t Sequence = 0;
    std::string Data;
    // Whether the checksum read with the message was right; always true for one being sent.
    bool ChecksumOk = true;

    // The message's bytes, the checksum filled in.
    std::string Encode() const;
    // Nothing when the bytes are shorter than the header.
    static std::optional<IcmpMessage> Decode(std::string_view Bytes);
};

// The one's-complement sum of the bytes taken as 16-bit big-endian words, complemented.
uint16_t InternetChecksum(std::string_view Bytes);

} // namespace ping
