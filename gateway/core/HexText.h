#pragma once
// Lower-case hexadecimal text, as digests and packet dumps write it.

#include <cstdint>
#include <span>
#include <string>

// The digit of a value below 16 (only its low four bits count).
constexpr char hexDigit(uint32_t value) {
    return "0123456789abcdef"[value & 0x0F];
}

// The upper-case digit of a value below 16, as percent escapes write it.
constexpr char hexDigitUpper(uint32_t value) {
    return "0123456789ABCDEF"[value & 0x0F];
}

// The value of a hexadecimal digit of either case; -1 for any other character.
constexpr int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Appends two digits for every byte, high half first.
void appendHex(std::span<const uint8_t> bytes, std::string& out);
