/*
 * Computes MD5 digests of byte spans, either streaming through an Md5Context or in one shot.
 * md5Update cuts its input into 64-byte blocks, keeping a partial block in the context's buffer
 * and a 64-bit bit count across calls. md5Final pads with 0x80, zeros and the little-endian count,
 * then reads the four chaining words out as the digest. Every block passes through loadBlock and
 * compress; md5 skips the context when the padded message fits one block. A context needs md5Init
 * before md5Update, and md5Final once at the end. The descriptor forms at the end clamp their byte
 * count to the source and go through md5.
 */
#include "Md5.h"

#include "HexText.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Starting chaining words: md5Init and the one-block path in md5 both begin from them, so the two
// paths agree only while both use these.
constexpr uint32_t kInitA = 0x67452301;
constexpr uint32_t kInitB = 0xEFCDAB89;
constexpr uint32_t kInitC = 0x98BADCFE;
constexpr uint32_t kInitD = 0x10325476;

// Reads four bytes as a little-endian word in any host byte order; memcpy accepts an unaligned
// pointer, which block data inside a caller's span can be.
[[gnu::always_inline]] inline uint32_t loadLe32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap32(v);
    return v;
}

// The inverse of loadLe32: writes the word low byte first, as the digest bytes and the length
// field need.
[[gnu::always_inline]] inline void storeLe32(uint8_t* p, uint32_t v) {
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}

// Each step adds the word and the constant first, off the chain of dependent steps, so only the
// round function of b and the rotation wait for the previous step. G is written as a sum of two
// disjoint masks so that its half without b is added early too.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// Round three is plain parity of the three words.
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Expands to three statements, not one expression: use it only as a whole statement, never as the
// body of an unbraced if or loop. Each use rewrites only its first argument, so the callers rotate
// the four names rather than move values.
#define MD5_STEP(f, a, b, c, d, x, t, s)                                                                     \
    (a) += (x) + (t);                                                                                        \
    (a) += f((b), (c), (d));                                                                                 \
    (a) = std::rotl((a), (s)) + (b)
// Adds up to the G function (b & d) | (c & ~d): the two masks pick disjoint bits, so adding them
// gives the same value as or-ing them.
#define MD5_STEP_G(a, b, c, d, x, t, s)                                                                      \
    (a) += (x) + (t) + ((c) & ~(d));                                                                         \
    (a) += (b) & (d);                                                                                        \
    (a) = std::rotl((a), (s)) + (b)

// The 64 steps over one block already split into its sixteen words. Inlined into both callers so
// that the one-block path can fold its constant words.
[[gnu::always_inline]] inline void compress(uint32_t s[4], const uint32_t x[16]) {
    // Works on copies and adds them back into s only at the end, so s keeps the previous chaining
    // value until all 64 steps are done.
    uint32_t a = s[0], b = s[1], c = s[2], d = s[3];

    // Round one takes the words in order 0 to 15; its shifts cycle through 7, 12, 17, 22.
    MD5_STEP(MD5_F, a, b, c, d, x[0], 0xd76aa478, 7);
    MD5_STEP(MD5_F, d, a, b, c, x[1], 0xe8c7b756, 12);
    MD5_STEP(MD5_F, c, d, a, b, x[2], 0x242070db, 17);
    MD5_STEP(MD5_F, b, c, d, a, x[3], 0xc1bdceee, 22);
    MD5_STEP(MD5_F, a, b, c, d, x[4], 0xf57c0faf, 7);
    MD5_STEP(MD5_F, d, a, b, c, x[5], 0x4787c62a, 12);
    MD5_STEP(MD5_F, c, d, a, b, x[6], 0xa8304613, 17);
    MD5_STEP(MD5_F, b, c, d, a, x[7], 0xfd469501, 22);
    MD5_STEP(MD5_F, a, b, c, d, x[8], 0x698098d8, 7);
    MD5_STEP(MD5_F, d, a, b, c, x[9], 0x8b44f7af, 12);
    MD5_STEP(MD5_F, c, d, a, b, x[10], 0xffff5bb1, 17);
    MD5_STEP(MD5_F, b, c, d, a, x[11], 0x895cd7be, 22);
    MD5_STEP(MD5_F, a, b, c, d, x[12], 0x6b901122, 7);
    MD5_STEP(MD5_F, d, a, b, c, x[13], 0xfd987193, 12);
    MD5_STEP(MD5_F, c, d, a, b, x[14], 0xa679438e, 17);
    MD5_STEP(MD5_F, b, c, d, a, x[15], 0x49b40821, 22);

    // Round two starts at word 1 and steps by 5 modulo 16: 1, 6, 11, 0, 5 and so on.
    MD5_STEP_G(a, b, c, d, x[1], 0xf61e2562, 5);
    MD5_STEP_G(d, a, b, c, x[6], 0xc040b340, 9);
    MD5_STEP_G(c, d, a, b, x[11], 0x265e5a51, 14);
    MD5_STEP_G(b, c, d, a, x[0], 0xe9b6c7aa, 20);
    MD5_STEP_G(a, b, c, d, x[5], 0xd62f105d, 5);
    MD5_STEP_G(d, a, b, c, x[10], 0x02441453, 9);
    MD5_STEP_G(c, d, a, b, x[15], 0xd8a1e681, 14);
    MD5_STEP_G(b, c, d, a, x[4], 0xe7d3fbc8, 20);
    MD5_STEP_G(a, b, c, d, x[9], 0x21e1cde6, 5);
    MD5_STEP_G(d, a, b, c, x[14], 0xc33707d6, 9);
    MD5_STEP_G(c, d, a, b, x[3], 0xf4d50d87, 14);
    MD5_STEP_G(b, c, d, a, x[8], 0x455a14ed, 20);
    MD5_STEP_G(a, b, c, d, x[13], 0xa9e3e905, 5);
    MD5_STEP_G(d, a, b, c, x[2], 0xfcefa3f8, 9);
    MD5_STEP_G(c, d, a, b, x[7], 0x676f02d9, 14);
    MD5_STEP_G(b, c, d, a, x[12], 0x8d2a4c8a, 20);

    // Round three starts at word 5 and steps by 3 modulo 16: 5, 8, 11, 14, 1 and so on.
    MD5_STEP(MD5_H, a, b, c, d, x[5], 0xfffa3942, 4);
    MD5_STEP(MD5_H, d, a, b, c, x[8], 0x8771f681, 11);
    MD5_STEP(MD5_H, c, d, a, b, x[11], 0x6d9d6122, 16);
    MD5_STEP(MD5_H, b, c, d, a, x[14], 0xfde5380c, 23);
    MD5_STEP(MD5_H, a, b, c, d, x[1], 0xa4beea44, 4);
    MD5_STEP(MD5_H, d, a, b, c, x[4], 0x4bdecfa9, 11);
    MD5_STEP(MD5_H, c, d, a, b, x[7], 0xf6bb4b60, 16);
    MD5_STEP(MD5_H, b, c, d, a, x[10], 0xbebfbc70, 23);
    MD5_STEP(MD5_H, a, b, c, d, x[13], 0x289b7ec6, 4);
    MD5_STEP(MD5_H, d, a, b, c, x[0], 0xeaa127fa, 11);
    MD5_STEP(MD5_H, c, d, a, b, x[3], 0xd4ef3085, 16);
    MD5_STEP(MD5_H, b, c, d, a, x[6], 0x04881d05, 23);
    MD5_STEP(MD5_H, a, b, c, d, x[9], 0xd9d4d039, 4);
    MD5_STEP(MD5_H, d, a, b, c, x[12], 0xe6db99e5, 11);
    MD5_STEP(MD5_H, c, d, a, b, x[15], 0x1fa27cf8, 16);
    MD5_STEP(MD5_H, b, c, d, a, x[2], 0xc4ac5665, 23);

    // Round four starts at word 0 and steps by 7 modulo 16: 0, 7, 14, 5 and so on.
    MD5_STEP(MD5_I, a, b, c, d, x[0], 0xf4292244, 6);
    MD5_STEP(MD5_I, d, a, b, c, x[7], 0x432aff97, 10);
    MD5_STEP(MD5_I, c, d, a, b, x[14], 0xab9423a7, 15);
    MD5_STEP(MD5_I, b, c, d, a, x[5], 0xfc93a039, 21);
    MD5_STEP(MD5_I, a, b, c, d, x[12], 0x655b59c3, 6);
    MD5_STEP(MD5_I, d, a, b, c, x[3], 0x8f0ccc92, 10);
    MD5_STEP(MD5_I, c, d, a, b, x[10], 0xffeff47d, 15);
    MD5_STEP(MD5_I, b, c, d, a, x[1], 0x85845dd1, 21);
    MD5_STEP(MD5_I, a, b, c, d, x[8], 0x6fa87e4f, 6);
    MD5_STEP(MD5_I, d, a, b, c, x[15], 0xfe2ce6e0, 10);
    MD5_STEP(MD5_I, c, d, a, b, x[6], 0xa3014314, 15);
    MD5_STEP(MD5_I, b, c, d, a, x[13], 0x4e0811a1, 21);
    MD5_STEP(MD5_I, a, b, c, d, x[4], 0xf7537e82, 6);
    MD5_STEP(MD5_I, d, a, b, c, x[11], 0xbd3af235, 10);
    MD5_STEP(MD5_I, c, d, a, b, x[2], 0x2ad7d2bb, 15);
    MD5_STEP(MD5_I, b, c, d, a, x[9], 0xeb86d391, 21);

    s[0] += a;
    s[1] += b;
    s[2] += c;
    s[3] += d;
}

#undef MD5_F
#undef MD5_H
#undef MD5_I
#undef MD5_STEP
#undef MD5_STEP_G

// Splits a block into sixteen little-endian words; the caller must supply all 64 bytes.
[[gnu::always_inline]] inline void loadBlock(uint32_t x[16], const uint8_t* block) {
    for (int i = 0; i < 16; ++i)
        x[i] = loadLe32(block + 4 * i);
}

// Writes the chaining words low byte first in the order a, b, c, d, giving the 16 digest bytes.
Md5Digest digestOf(const uint32_t s[4]) {
    Md5Digest out;
    for (int i = 0; i < 4; ++i)
        storeLe32(out.data() + 4 * i, s[i]);
    return out;
}

} // namespace

// The block need not be aligned; state is both input and output.
void md5Transform(uint32_t state[4], const uint8_t* block) {
    uint32_t x[16];
    loadBlock(x, block);
    compress(state, x);
}

// Leaves the buffer as it is: a count of zero says it holds no bytes.
void md5Init(Md5Context& context) {
    context.countLow = 0;
    context.countHigh = 0;
    context.a = kInitA;
    context.b = kInitB;
    context.c = kInitC;
    context.d = kInitD;
}

void md5Update(Md5Context& context, std::span<const uint8_t> data) {
    if (data.empty())
        return;
    // Bytes already buffered: the bit count divided by 8, modulo 64. For example, 70 bytes so far
    // are 560 bits, which gives offset 6.
    size_t offset = (context.countLow >> 3) & 63;
    // The count grows for the whole input before any block is processed. It is kept modulo 2^64
    // bits and split into two words.
    const uint64_t bits = (uint64_t{context.countHigh} << 32 | context.countLow) + uint64_t{data.size()} * 8;
    context.countLow = static_cast<uint32_t>(bits);
    context.countHigh = static_cast<uint32_t>(bits >> 32);

    // Works on a local copy. The early return below leaves the context's words untouched, which
    // holds because no block has been compressed by then.
    uint32_t state[4] = {context.a, context.b, context.c, context.d};
    const uint8_t* p = data.data();
    size_t left = data.size();
    // Fills the partial block first. For example, with 60 bytes buffered and 10 new, it takes 4
    // and compresses the buffer, and the other 6 go to the tail.
    if (offset != 0) {
        const size_t take = std::min(left, 64 - offset);
        std::memcpy(context.buffer + offset, p, take);
        p += take;
        left -= take;
        offset += take;
        if (offset < 64)
            return;
        md5Transform(state, context.buffer);
    }
    // Full blocks are compressed straight from the caller's data, with no copy into the buffer.
    for (; left >= 64; p += 64, left -= 64)
        md5Transform(state, p);
    // The tail goes to the start of the buffer, which is free here: either it held nothing or it
    // was just compressed.
    if (left != 0)
        std::memcpy(context.buffer, p, left);
    context.a = state[0];
    context.b = state[1];
    context.c = state[2];
    context.d = state[3];
}

Md5Digest md5Final(Md5Context& context) {
    // The length field is captured before padding, because padding through md5Update raises the
    // count.
    uint8_t count[8];
    storeLe32(count, context.countLow);
    storeLe32(count + 4, context.countHigh);
    // Pad to 8 bytes short of a block boundary: 1 to 64 bytes.
    static constexpr uint8_t kPad[64] = {0x80};
    // For example, offset 10 pads 46 bytes and offset 56 pads 64; offset 60 pads 60, and then the
    // count closes a second block at 128 bytes.
    const size_t offset = (context.countLow >> 3) & 63;
    md5Update(context, std::span(kPad, offset < 56 ? 56 - offset : 120 - offset));
    // Passes all eight count bytes; afterwards the buffer offset is 0, so every byte has been
    // compressed.
    md5Update(context, count);
    const uint32_t state[4] = {context.a, context.b, context.c, context.d};
    return digestOf(state);
}

Md5Digest md5(std::span<const uint8_t> data) {
    const size_t n = data.size();
    // 55 is the most that fits: 55 data bytes, the 0x80 byte and the 8-byte length make 64. For
    // example, n = 3 gives block[3] = 0x80 and x[14] = 24.
    if (n <= 55) {
        // The whole padded message is one block: build its words directly.
        uint8_t block[64] = {};
        // The copy is skipped for an empty span, whose data pointer may be null.
        if (n != 0)
            std::memcpy(block, data.data(), n);
        block[n] = 0x80;
        uint32_t x[16];
        loadBlock(x, block);
        // The length words are written after loadBlock, over the zero bytes it read there; 55
        // bytes are at most 440 bits, so the high word is 0.
        x[14] = static_cast<uint32_t>(n << 3);
        x[15] = 0;
        uint32_t state[4] = {kInitA, kInitB, kInitC, kInitD};
        compress(state, x);
        return digestOf(state);
    }
    // Longer messages take the streaming path.
    Md5Context context;
    md5Init(context);
    md5Update(context, data);
    return md5Final(context);
}

void md5ToHex(const Md5Digest& digest, std::string& out) {
    appendHex(digest, out);
}

std::string md5HexString(std::span<const uint8_t> data) {
    std::string out;
    // Two digits per digest byte.
    out.reserve(32);
    md5ToHex(md5(data), out);
    return out;
}

namespace {

// Clamps n into 0 to Length, so a negative count digests the empty message; an empty span avoids
// reading Ptr when no bytes are wanted.
std::span<const uint8_t> firstBytes(const TDesC8& source, int n) {
    const int count = std::clamp(n, 0, source.Length());
    return count == 0 ? std::span<const uint8_t>() : std::span(source.Ptr(), static_cast<size_t>(count));
}

} // namespace

// Builds the digits in a string first, then appends them to the descriptor one byte at a time.
void md5ToHex(const Md5Digest& digest, TDes8& out) {
    std::string digits;
    md5ToHex(digest, digits);
    for (char c : digits)
        out.Append(static_cast<uint8_t>(c));
}

void md5Hex(const TDesC8& source, int n, TDes8& out) {
    md5ToHex(md5(firstBytes(source, n)), out);
}

TFixedBuf8<16> md5Compute(const TDesC8& source, int n) {
    const Md5Digest digest = md5(firstBytes(source, n));
    TFixedBuf8<16> out;
    out.Append(digest.data(), static_cast<int>(digest.size()));
    return out;
}

// Digests the whole source by passing its full length as the count.
TFixedBuf8<16> md5Digest(const TDesC8& source) {
    return md5Compute(source, source.Length());
}

// Zero empties out first, so afterwards out holds only this digest.
void md5Digest(const TDesC8& source, TDes8& out) {
    out.Zero();
    for (uint8_t byte : md5(firstBytes(source, source.Length())))
        out.Append(byte);
}
