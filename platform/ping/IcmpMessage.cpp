/*
 * Builds and reads ICMP messages byte by byte, with big-endian 16-bit fields; Encode and Decode
 * both rely on InternetChecksum taken over the whole message.
 */
#include "IcmpMessage.h"

namespace ping {

namespace {

constexpr std::size_t ChecksumOffset = 2;

void PutWord(std::string& Bytes, std::size_t At, uint16_t Value) {
    Bytes[At] = static_cast<char>(Value >> 8);
    Bytes[At + 1] = static_cast<char>(Value & 0xff);
}

uint16_t GetWord(std::string_view Bytes, std::size_t At) {
    return static_cast<uint16_t>((static_cast<uint8_t>(Bytes[At]) << 8) |
                                 static_cast<uint8_t>(Bytes[At + 1]));
}

} // namespace

uint16_t InternetChecksum(std::string_view Bytes) {
    uint32_t sum = 0;
    std::size_t i = 0;
    for (; i + 1 < Bytes.size(); i += 2)
        sum += GetWord(Bytes, i);
    // With an odd length, the last byte is the high half of a final word, as if a zero byte
    // followed it.
    if (i < Bytes.size())
        sum += static_cast<uint32_t>(static_cast<uint8_t>(Bytes[i])) << 8;
    // Folds carries back into the low 16 bits: a sum of 0x1FFFE becomes 0xFFFE + 0x1 = 0xFFFF.
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

std::string IcmpMessage::Encode() const {
    // The checksum bytes start as zero, so the sum taken below covers the header with an empty
    // checksum field, as the checksum requires.
    std::string bytes(IcmpHeaderSize, '\0');
    bytes[0] = static_cast<char>(Type);
    bytes[1] = static_cast<char>(SubType);
    PutWord(bytes, 4, Identifier);
    PutWord(bytes, 6, Sequence);
    bytes += Data;
    PutWord(bytes, ChecksumOffset, InternetChecksum(bytes));
    return bytes;
}

std::optional<IcmpMessage> IcmpMessage::Decode(std::string_view Bytes) {
    if (Bytes.size() < IcmpHeaderSize)
        return std::nullopt;
    IcmpMessage message;
    message.Type = static_cast<uint8_t>(Bytes[0]);
    message.SubType = static_cast<uint8_t>(Bytes[1]);
    message.Identifier = GetWord(Bytes, 4);
    message.Sequence = GetWord(Bytes, 6);
    message.Data = std::string(Bytes.substr(IcmpHeaderSize));
    // Summed with its own checksum, a whole message comes to zero.
    message.ChecksumOk = InternetChecksum(Bytes) == 0;
    return message;
}

} // namespace ping
