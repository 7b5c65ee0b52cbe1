#pragma once
// Lower-case hexadecimal text, as digests and packet dumps write it.

#include <cstdint>
#include <span>
#include <string>

// The digit of a value below 16 (only its low four bits count).
constexpr char hexDigit(uint32_t value) {
    return "0123456789abcdef"[value & 0x0F];
}

// Appends two digits for every byte, high half first.
void appendHex(std::span<const uint8_t> bytes, std::string& out);
