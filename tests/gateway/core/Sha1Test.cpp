/*
 * Checks the project's SHA-1 against known digests and against OpenSSL's one-shot SHA1 for lengths
 * around block edges, including a variant whose length field is one bit short. That variant is
 * checked against padding built by hand here and run through sha1Transform. The test also covers
 * descriptor forms that write raw or hex digests into fixed buffers. The define silences OpenSSL's
 * deprecation warnings for the low-level call.
 */
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Sha1.h"

namespace {

// Writes each byte as its high nibble, then its low nibble, in lowercase hex.
std::string hex(const Sha1Digest& d) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : d) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Each byte is i*13+5 cut to 8 bits, for example i=20 gives 265, which becomes 9.
std::vector<uint8_t> pattern(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 13 + 5);
    return v;
}

// Pads by hand with the given 64-bit length field and runs the compression over the result.
Sha1Digest withLengthField(const std::vector<uint8_t>& data, uint64_t lengthField) {
    // Appends 0x80, pads with zeros until the length is 56 mod 64, then adds the 8-byte big-endian
    // length field. Three bytes become 56 and then 64 (one block), while 56 bytes become 120 and
    // then 128 (two blocks).
    std::vector<uint8_t> padded(data);
    padded.push_back(0x80);
    while (padded.size() % 64 != 56)
        padded.push_back(0);
    for (int shift = 56; shift >= 0; shift -= 8)
        padded.push_back(static_cast<uint8_t>(lengthField >> shift));
    uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    for (size_t at = 0; at < padded.size(); at += 64)
        sha1Transform(h, padded.data() + at);
    Sha1Digest out;
    // Each state word is written out big-endian, four bytes per word.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j)
            out[4 * i + j] = static_cast<uint8_t>(h[i] >> (24 - 8 * j));
    return out;
}

TEST(Sha1, Fips180Examples) {
    EXPECT_EQ(hex(sha1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(hex(sha1("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(hex(sha1(std::string(1000000, 'a'))), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    EXPECT_EQ(sha1HexString(std::span(reinterpret_cast<const uint8_t*>("abc"), 3)),
              "a9993e364706816aba3e25717850c26c9cd0d89d");
}

// One and two padding blocks, whole blocks, and far beyond any fixed work buffer.
TEST(Sha1, LengthsAroundBlockBoundariesMatchLibcrypto) {
    for (size_t n : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 68u, 567u, 568u, 1000000u}) {
        const auto data = pattern(n);
        Sha1Digest expected;
        // OpenSSL's one-shot digest serves as the reference for each length.
        SHA1(data.data(), data.size(), expected.data());
        EXPECT_EQ(sha1(std::span<const uint8_t>(data)), expected) << n;
    }
}

TEST(Sha1, LengthOneBitShort) {
    // Passing true makes the length field hold the message's bit count minus one.
    EXPECT_EQ(hex(sha1("abc", true)), "fed733909b84de1b77d2227d7b13dac97fbadf22");
    // An empty message: the field's low half holds 0xFFFFFFFF, the high half 0.
    EXPECT_EQ(sha1(std::span<const uint8_t>(), true), withLengthField({}, 0xFFFFFFFFu));
    // The shortened field changes the digest, even for an empty message.
    EXPECT_NE(sha1(std::span<const uint8_t>(), true), sha1(std::span<const uint8_t>()));
    for (size_t n : {1u, 55u, 56u, 64u, 84u, 1000u}) {
        const auto data = pattern(n);
        // For example, n=1 gives a field of 7 instead of 8.
        EXPECT_EQ(sha1(std::span<const uint8_t>(data), true), withLengthField(data, n * 8 - 1)) << n;
        EXPECT_EQ(sha1(std::span<const uint8_t>(data), false), withLengthField(data, n * 8)) << n;
    }
}

TEST(Sha1, DescriptorForms) {
    const TDes8 abc("abc");
    TFixedBuf8<64> out;
    out.Append(uint8_t{'x'}); // emptied first
    sha1Digest(abc, out, false);
    const Sha1Digest expected = sha1("abc");
    ASSERT_EQ(out.Length(), 20);
    // The digest fills exactly 20 bytes of the 64-byte buffer.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.Ptr()));

    sha1Digest(abc, out, true);
    const Sha1Digest shortLength = sha1("abc", true);
    EXPECT_TRUE(std::equal(shortLength.begin(), shortLength.end(), out.Ptr()));

    // The hex form fills the buffer with 40 lowercase characters.
    sha1Hex(abc, out);
    EXPECT_EQ(out.toString(), "a9993e364706816aba3e25717850c26c9cd0d89d");

    // An output without room for all 20 bytes keeps the ones that fit.
    TFixedBuf8<8> small;
    sha1Digest(abc, small, false);
    ASSERT_EQ(small.Length(), 8);
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + 8, small.Ptr()));

    // A source with no storage is the empty message.
    sha1Digest(TDes8(), out, false);
    const Sha1Digest empty = sha1(std::string_view());
    EXPECT_TRUE(std::equal(empty.begin(), empty.end(), out.Ptr()));
}

} // namespace
