#pragma once
// MD5 (RFC 1321) for the network logins: the AIM login, the MSN challenge answer and the
// Yahoo login answer. The core works on plain byte spans; the descriptor forms the transports
// call sit at the end.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "Descriptors.h"

using Md5Digest = std::array<uint8_t, 16>;

// The state of one streaming computation. A plain value: keep it on the stack.
struct Md5Context {
    uint32_t countLow = 0;  // message bits so far, low word
    uint32_t countHigh = 0; // and high word
    uint32_t a = 0, b = 0, c = 0, d = 0;
    uint8_t buffer[64] = {}; // bytes of an incomplete block
};

void md5Init(Md5Context& context);
void md5Update(Md5Context& context, std::span<const uint8_t> data);
// Pads, and returns the digest. The context is spent afterwards.
Md5Digest md5Final(Md5Context& context);
// One compression step of a 64-byte block into the four chaining words.
void md5Transform(uint32_t state[4], const uint8_t* block);

// One-shot digest of any length; short messages take a path without a context.
Md5Digest md5(std::span<const uint8_t> data);
inline Md5Digest md5(std::string_view text) {
    return md5(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// Appends the digest as 32 lower-case hexadecimal digits.
void md5ToHex(const Md5Digest& digest, std::string& out);
std::string md5HexString(std::span<const uint8_t> data);

// Descriptor forms used by the transports. A count beyond the source's length is cut to it, and a
// count of 0 or less digests the empty message.
//
// Appends the digest of the first n bytes as 32 hexadecimal digits; a digit that finds no room
// is dropped.
void md5Hex(const TDesC8& source, int n, TDes8& out);
void md5ToHex(const Md5Digest& digest, TDes8& out);
// The digest of the first n bytes, or of the whole source, in a buffer of its own.
TFixedBuf8<16> md5Compute(const TDesC8& source, int n);
TFixedBuf8<16> md5Digest(const TDesC8& source);
// Empties out and appends the 16 digest bytes of the whole source (as many as fit).
void md5Digest(const TDesC8& source, TDes8& out);
