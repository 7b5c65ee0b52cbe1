/*
 * Converts between raw bytes and hex text, and checks a caller's uid pointer and length. toHex
 * always writes lower case, while fromHex also accepts upper case. fromHex and uidArg give nothing
 * for input they reject.
 */
#include "Uid.h"

namespace kavio::engine {

std::string toHex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Each byte becomes two digits, high half first. For example, byte 0xA5 gives "a5", so n bytes
    // give 2n characters.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

namespace {
int nibble(char c) {
    // Any other character gives -1, which makes fromHex reject the whole text.
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

std::optional<std::string> fromHex(const std::string& hex) {
    // Odd-length text is rejected. Empty text gives an empty string, not nothing.
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        // For example, "0A" gives hi 0 and lo 10, which is one byte of value 10.
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

std::optional<std::string> uidArg(const char* uid, int len) {
    // The length must be exactly kUidLength. The bytes are copied by count, so zero bytes inside a
    // uid are kept.
    if (uid == nullptr || len != kUidLength)
        return std::nullopt;
    return std::string(uid, static_cast<size_t>(len));
}

} // namespace kavio::engine
