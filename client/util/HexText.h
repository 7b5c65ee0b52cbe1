#pragma once
// Bytes as lower-case hexadecimal text, two characters per byte, high nibble first.
#include <span>
#include <string>
#include <string_view>

namespace HexText {

std::string encode(std::string_view bytes);
std::string encode(std::span<const unsigned char> bytes);
// The value of one hexadecimal digit (either case), or -1 for any other character.
int digit(char c);

} // namespace HexText
