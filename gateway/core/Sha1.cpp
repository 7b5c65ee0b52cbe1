/*
 * Computes SHA-1 in one pass. Whole 64-byte blocks go straight from the input to sha1Transform,
 * and only the last partial block is copied into a padded tail of one or two blocks. The five
 * chaining words in h carry the state from block to block, and the digest is those words written
 * big-endian. lengthOneBitShort changes only the value placed in the padding's length field. The
 * descriptor wrappers turn a descriptor into a byte span and copy the result out byte by byte.
 */
#include "Sha1.h"

#include "HexText.h"

#include <bit>
#include <cstring>

namespace {

// memcpy reads the four bytes at any alignment; on a little-endian machine the swap puts the first
// byte in the high position.
[[gnu::always_inline]] inline uint32_t loadBe32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap32(v);
    return v;
}

[[gnu::always_inline]] inline void storeBe32(uint8_t* p, uint32_t v) {
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}

// The value the padding's length field carries. The short variant of an empty message wraps in
// the low word only (0x00000000FFFFFFFF): the Yahoo answer was defined on a 32-bit count.
uint64_t lengthField(uint64_t bytes, bool lengthOneBitShort) {
    const uint64_t bits = bytes * 8;
    if (!lengthOneBitShort)
        return bits;
    // A 3-byte message gives 24 bits, or 23 with the short variant.
    return bits == 0 ? 0xFFFFFFFFu : bits - 1;
}

} // namespace

void sha1Transform(uint32_t h[5], const uint8_t* block) {
    // The schedule lives in a ring of sixteen words; each step renames the working words instead
    // of moving them, so the 80 steps unroll into straight-line code.
    uint32_t w[16];
    // The first sixteen schedule words are the block itself, read big-endian.
    for (int t = 0; t < 16; ++t)
        w[t] = loadBe32(block + 4 * t);
// From t = 16, the word at t&15 still holds W[t-16]. It is overwritten with the rotated xor of the
// words for t-3, t-8 and t-14, found at offsets 13, 8 and 2 modulo 16.
#define SHA1_W(t)                                                                                            \
    ((t) < 16 ? w[(t)]                                                                                       \
              : (w[(t)&15] =                                                                                 \
                     std::rotl(w[((t) + 13) & 15] ^ w[((t) + 8) & 15] ^ w[((t) + 2) & 15] ^ w[(t)&15], 1)))
// Adds the step's terms into e and rotates b. The caller passes the five names shifted by one at
// each step, so after five steps a to e again mean what they did at the start.
#define SHA1_STEP(a, b, c, d, e, f, k, t)                                                                    \
    e += std::rotl(a, 5) + (f) + (k) + SHA1_W(t);                                                            \
    b = std::rotl(b, 30)
#define SHA1_CH(b, c, d) ((d) ^ ((b) & ((c) ^ (d))))
#define SHA1_PARITY(b, c, d) ((b) ^ (c) ^ (d))
#define SHA1_MAJ(b, c, d) (((b) & (c)) | ((d) & ((b) | (c))))
#define SHA1_FIVE(F, k, t)                                                                                   \
    SHA1_STEP(a, b, c, d, e, F(b, c, d), k, t);                                                              \
    SHA1_STEP(e, a, b, c, d, F(a, b, c), k, t + 1);                                                          \
    SHA1_STEP(d, e, a, b, c, F(e, a, b), k, t + 2);                                                          \
    SHA1_STEP(c, d, e, a, b, F(d, e, a), k, t + 3);                                                          \
    SHA1_STEP(b, c, d, e, a, F(c, d, e), k, t + 4)

    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    SHA1_FIVE(SHA1_CH, 0x5A827999, 0);
    SHA1_FIVE(SHA1_CH, 0x5A827999, 5);
    SHA1_FIVE(SHA1_CH, 0x5A827999, 10);
    SHA1_FIVE(SHA1_CH, 0x5A827999, 15);
    SHA1_FIVE(SHA1_PARITY, 0x6ED9EBA1, 20);
    SHA1_FIVE(SHA1_PARITY, 0x6ED9EBA1, 25);
    SHA1_FIVE(SHA1_PARITY, 0x6ED9EBA1, 30);
    SHA1_FIVE(SHA1_PARITY, 0x6ED9EBA1, 35);
    SHA1_FIVE(SHA1_MAJ, 0x8F1BBCDC, 40);
    SHA1_FIVE(SHA1_MAJ, 0x8F1BBCDC, 45);
    SHA1_FIVE(SHA1_MAJ, 0x8F1BBCDC, 50);
    SHA1_FIVE(SHA1_MAJ, 0x8F1BBCDC, 55);
    SHA1_FIVE(SHA1_PARITY, 0xCA62C1D6, 60);
    SHA1_FIVE(SHA1_PARITY, 0xCA62C1D6, 65);
    SHA1_FIVE(SHA1_PARITY, 0xCA62C1D6, 70);
    SHA1_FIVE(SHA1_PARITY, 0xCA62C1D6, 75);
#undef SHA1_W
#undef SHA1_STEP
#undef SHA1_CH
#undef SHA1_PARITY
#undef SHA1_MAJ
#undef SHA1_FIVE

    // The block's result is added into the chaining value, wrapping modulo 2^32.
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
}

Sha1Digest sha1(std::span<const uint8_t> data, bool lengthOneBitShort) {
    uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    const uint8_t* p = data.data();
    size_t left = data.size();
    // Whole blocks are hashed straight from the input; at most 63 bytes remain for the tail.
    for (; left >= 64; p += 64, left -= 64)
        sha1Transform(h, p);

    // The tail, 0x80, zeros up to 56 mod 64 and the 64-bit big-endian length: one or two blocks.
    uint8_t tail[128] = {};
    // Skipped when nothing remains, so p is never read past the input.
    if (left != 0)
        std::memcpy(tail, p, left);
    // left is below 64, so the 0x80 marker always lands inside the first tail block.
    tail[left] = 0x80;
    // The length needs the last eight bytes of the tail. 55 leftover bytes plus the marker end at
    // 56 and fit in one block; 56 leftover bytes push the length into a second block.
    const size_t tailSize = left < 56 ? 64 : 128;
    const uint64_t length = lengthField(data.size(), lengthOneBitShort);
    // The length goes in big-endian, high word first, as the last eight bytes of the last tail
    // block.
    storeBe32(tail + tailSize - 8, static_cast<uint32_t>(length >> 32));
    storeBe32(tail + tailSize - 4, static_cast<uint32_t>(length));
    sha1Transform(h, tail);
    if (tailSize == 128)
        sha1Transform(h, tail + 64);

    Sha1Digest out;
    for (int i = 0; i < 5; ++i)
        storeBe32(out.data() + 4 * i, h[i]);
    return out;
}

std::string sha1HexString(std::span<const uint8_t> data) {
    std::string out;
    appendHex(sha1(data), out);
    return out;
}

namespace {

// An empty descriptor gives an empty span without its pointer being taken.
std::span<const uint8_t> bytesOf(const TDesC8& source) {
    return source.Length() == 0 ? std::span<const uint8_t>()
                                : std::span(source.Ptr(), static_cast<size_t>(source.Length()));
}

} // namespace

void sha1Digest(const TDesC8& source, TDes8& out, bool lengthOneBitShort) {
    out.Zero();
    for (uint8_t byte : sha1(bytesOf(source), lengthOneBitShort))
        out.Append(byte);
}

void sha1Hex(const TDesC8& source, TDes8& out) {
    out.Zero();
    for (char c : sha1HexString(bytesOf(source)))
        out.Append(static_cast<uint8_t>(c));
}
