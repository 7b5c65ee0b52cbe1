/*
 * Writes and reads YMSG packets. body joins fields, packet puts the 20-byte header in front of a
 * body, and take cuts complete packets off a received byte stream, parsing each body back into
 * fields with parse.
 */
#include "YmsgPackets.h"

#include <cstdio>

namespace kavio::test::ymsg {

namespace {

const std::string kSep("\xC0\x80");

// Writes the lowest bytes of v, most significant first; 0x1234 with bytes 2 gives 12 34.
void be(std::string& out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

uint32_t readBe(const std::string& s, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        v = v << 8 | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
    }
    return v;
}

} // namespace

std::string body(const Fields& fields) {
    std::string out;
    for (const auto& [k, v] : fields) {
        out += k + kSep + v + kSep;
    }
    return out;
}

std::string packet(uint8_t service, uint32_t status, uint32_t session, const std::string& b) {
    std::string out = "YMSG";
    be(out, 11, 2);
    be(out, 0, 2);
    // The header's length field is two bytes, so a body of 65536 bytes or more has its length
    // wrapped.
    be(out, static_cast<uint32_t>(b.size()) & 0xFFFF, 2);
    be(out, service, 2);
    be(out, status, 4);
    be(out, session, 4);
    return out + b;
}

std::string packet(uint8_t service, uint32_t status, uint32_t session, const Fields& fields) {
    return packet(service, status, session, body(fields));
}

std::vector<Packet> take(std::string& stream) {
    std::vector<Packet> out;
    size_t at = 0;
    // Header fields sit at offsets 4 (version), 8 (body length), 10 (service), 12 (status) and 16
    // (session). A packet whose body has not fully arrived ends the loop and stays in the stream
    // for the next call.
    while (stream.size() - at >= 20) {
        const size_t length = readBe(stream, at + 8, 2);
        if (stream.size() - at < 20 + length) {
            break;
        }
        Packet p;
        p.version = static_cast<uint16_t>(readBe(stream, at + 4, 2));
        p.service = static_cast<uint8_t>(readBe(stream, at + 10, 2));
        p.status = readBe(stream, at + 12, 4);
        p.session = readBe(stream, at + 16, 4);
        p.body = stream.substr(at + 20, length);
        p.fields = parse(p.body);
        out.push_back(std::move(p));
        at += 20 + length;
    }
    // Only the consumed bytes are removed; with 30 bytes holding one packet with a 4-byte body, 24
    // are erased and 6 remain.
    stream.erase(0, at);
    return out;
}

Fields parse(const std::string& b) {
    Fields out;
    size_t start = 0;
    std::string key;
    bool haveKey = false;
    for (size_t sep = b.find(kSep); sep != std::string::npos; sep = b.find(kSep, start)) {
        const std::string text = b.substr(start, sep - start);
        if (haveKey) {
            out.emplace_back(key, text);
        } else {
            key = text;
        }
        // Texts alternate between key and value, so a last key with no separator-terminated value
        // after it is dropped.
        haveKey = !haveKey;
        start = sep + 2;
    }
    return out;
}

std::vector<std::string> values(const Packet& p, const std::string& key) {
    std::vector<std::string> out;
    for (const auto& [k, v] : p.fields) {
        if (k == key) {
            out.push_back(v);
        }
    }
    return out;
}

std::string hex(const std::string& bytes) {
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02X ", c);
        out += b;
    }
    return out;
}

} // namespace kavio::test::ymsg
