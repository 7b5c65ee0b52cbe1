/*
 * Writes two digits per byte. For example, 0xA7 gives "a7": 0xA7 >> 4 is 10, which gives 'a', and
 * hexDigit keeps the low four bits, 7.
 */
#include "HexText.h"

void appendHex(std::span<const uint8_t> bytes, std::string& out) {
    out.reserve(out.size() + 2 * bytes.size());
    for (uint8_t byte : bytes) {
        out += hexDigit(byte >> 4);
        out += hexDigit(byte);
    }
}
