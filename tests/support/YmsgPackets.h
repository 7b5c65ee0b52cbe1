#pragma once
// YMSG packets as the tests and the fake Yahoo server write and read them, from the protocol's
// layout (20-byte big-endian header, body of key C0 80 value C0 80 fields), with no code of the
// product.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kavio::test::ymsg {

using Fields = std::vector<std::pair<std::string, std::string>>;

struct Packet {
    uint16_t version = 0;
    uint8_t service = 0;
    uint32_t status = 0;
    uint32_t session = 0;
    std::string body;
    Fields fields;
};

std::string body(const Fields& fields);
// A whole packet with version 11; the body's length goes into the header as given.
std::string packet(uint8_t service, uint32_t status, uint32_t session, const std::string& body);
std::string packet(uint8_t service, uint32_t status, uint32_t session, const Fields& fields);
// The complete packets at the front of the stream, removed from it.
std::vector<Packet> take(std::string& stream);
// Fields of a body; bytes after the last separator are ignored.
Fields parse(const std::string& body);
// The values of one key, in order.
std::vector<std::string> values(const Packet& p, const std::string& key);
std::string hex(const std::string& bytes);

} // namespace kavio::test::ymsg
