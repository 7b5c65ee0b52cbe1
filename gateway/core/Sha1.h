#pragma once
// SHA-1 (FIPS 180-1) for the Yahoo login answer, with the variant that answer needs once: the
// length field of the padding one bit short. The core works on plain byte spans; the descriptor
// forms the transports call sit at the end.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "Descriptors.h"

using Sha1Digest = std::array<uint8_t, 20>;

// One compression step of a 64-byte block (sixteen big-endian words) into H0 to H4.
void sha1Transform(uint32_t h[5], const uint8_t* block);

// The digest of a message of any length. With lengthOneBitShort the padding's length field
// holds the bit count minus one.
Sha1Digest sha1(std::span<const uint8_t> data, bool lengthOneBitShort = false);
inline Sha1Digest sha1(std::string_view text, bool lengthOneBitShort = false) {
    return sha1(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), lengthOneBitShort);
}

// The standard digest as 40 lower-case hexadecimal digits.
std::string sha1HexString(std::span<const uint8_t> data);

// Descriptor forms used by the transports. Each empties the output first; a byte or digit that
// finds no room is dropped.
//
// The 20 digest bytes, H0 to H4 each most significant byte first.
void sha1Digest(const TDesC8& source, TDes8& out, bool lengthOneBitShort);
// The standard digest as 40 hexadecimal digits.
void sha1Hex(const TDesC8& source, TDes8& out);
