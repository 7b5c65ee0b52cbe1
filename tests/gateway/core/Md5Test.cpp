/*
 * Checks an MD5 implementation against known digests and against OpenSSL's libcrypto. The one-shot
 * md5, the streaming md5Init/md5Update/md5Final sequence, the hex formatting and the descriptor
 * wrappers must all agree. The define comes before the OpenSSL header so its MD5 one-shot function
 * can serve as the reference without deprecation warnings.
 */
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Md5.h"

namespace {

// md5ToHex appends to its string, so starting empty gives exactly the 32 hex digits.
std::string hex(const Md5Digest& d) {
    std::string s;
    md5ToHex(d, s);
    return s;
}

// Each byte is i*31+7 cut to 8 bits (0 gives 7, 8 gives 255, 9 gives 30), a fixed but varied
// pattern for any length.
std::vector<uint8_t> pattern(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 31 + 7);
    return v;
}

// The reference digest comes from OpenSSL's one-shot MD5 over the same bytes.
Md5Digest libcrypto(const std::vector<uint8_t>& v) {
    Md5Digest d;
    MD5(v.data(), v.size(), d.data());
    return d;
}

TEST(Md5, Rfc1321TestSuite) {
    const struct {
        const char* message;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hex(md5(std::string_view(c.message))), c.digest) << '"' << c.message << '"';
        // The streaming form, fed one byte at a time, agrees.
        Md5Context ctx;
        md5Init(ctx);
        // Walks the C string up to its terminator and feeds every byte as its own update, so the
        // streaming buffer is filled at every offset.
        for (const char* p = c.message; *p; ++p)
            md5Update(ctx, std::span(reinterpret_cast<const uint8_t*>(p), 1));
        EXPECT_EQ(hex(md5Final(ctx)), c.digest) << '"' << c.message << '"';
    }
}

// Around the block and padding boundaries (pad of 1, 64, 57 and 56 bytes) and a long message:
// the one-shot path, the streaming path in uneven pieces and libcrypto must agree.
TEST(Md5, LengthsAroundBlockBoundariesMatchLibcrypto) {
    for (size_t n : {0u, 1u, 7u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 1000000u}) {
        const auto data = pattern(n);
        const Md5Digest expected = libcrypto(data);
        EXPECT_EQ(md5(std::span<const uint8_t>(data)), expected) << n;

        Md5Context ctx;
        md5Init(ctx);
        size_t at = 0, piece = 1;
        while (at < n) {
            // The last piece is cut to what remains, so at ends exactly at n.
            const size_t take = std::min(piece, n - at);
            md5Update(ctx, std::span(data.data() + at, take));
            at += take;
            piece = piece * 3 + 2; // 1, 5, 17, 53, 161, ...: crosses blocks at odd offsets
        }
        EXPECT_EQ(md5Final(ctx), expected) << n;
    }
}

// Empty spans before and after the data must leave the digest of "abc" unchanged.
TEST(Md5, EmptyUpdateChangesNothing) {
    Md5Context ctx;
    md5Init(ctx);
    md5Update(ctx, std::span<const uint8_t>());
    md5Update(ctx, std::span(reinterpret_cast<const uint8_t*>("abc"), 3));
    md5Update(ctx, std::span<const uint8_t>());
    EXPECT_EQ(hex(md5Final(ctx)), "900150983cd24fb0d6963f7d28e17f72");
}

// Each byte becomes two lowercase digits, with 0x0f as "0f" and zero as "00", appended after the
// "x": 1 + 32 = 33 characters.
TEST(Md5, HexIsLowerCaseWithLeadingZerosAndAppends) {
    Md5Digest d{};
    d[0] = 0x0f;
    d[1] = 0xa0;
    d[15] = 0x01;
    std::string out = "x";
    md5ToHex(d, out);
    EXPECT_EQ(out, "x0fa0" + std::string(26, '0') + "01");
    EXPECT_EQ(out.size(), 33u);
}

TEST(Md5, DescriptorForms) {
    const TDes8 abc("abc");
    TFixedBuf8<40> out;
    out.Append(uint8_t{'x'});
    // md5Hex digests the first n bytes of the source and appends the hex digits after what out
    // already holds.
    md5Hex(abc, abc.Length(), out);
    EXPECT_EQ(out.toString(), "x900150983cd24fb0d6963f7d28e17f72");

    // n = 0, a negative n and an empty source all digest the empty message; n past the end is cut.
    const std::string empty = "d41d8cd98f00b204e9800998ecf8427e";
    for (int n : {0, -5}) {
        TFixedBuf8<32> hexOut;
        md5Hex(abc, n, hexOut);
        EXPECT_EQ(hexOut.toString(), empty) << n;
    }
    TFixedBuf8<32> cut;
    md5Hex(abc, 1000, cut);
    EXPECT_EQ(cut.toString(), "900150983cd24fb0d6963f7d28e17f72");
    std::string viaDigest;
    md5ToHex(md5(std::string_view()), viaDigest);
    EXPECT_EQ(viaDigest, empty);
    // md5Digest returns the 16 raw bytes; the first byte matches the first two digits of the
    // empty-message hex.
    TFixedBuf8<16> emptyDigest = md5Digest(TDes8());
    EXPECT_EQ(emptyDigest.Length(), 16);
    EXPECT_EQ(emptyDigest[0], 0xd4);

    // Digits that find no room are dropped; the ones before them stay.
    TFixedBuf8<5> small;
    // With room for five, only the first five digits are kept.
    md5Hex(abc, 3, small);
    EXPECT_EQ(small.toString(), "90015");

    const TFixedBuf8<16> digest = md5Digest(abc);
    const Md5Digest expected = md5(std::string_view("abc"));
    ASSERT_EQ(digest.Length(), 16);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), digest.Ptr()));
    // md5Compute(src, n) equals the digest of the first n bytes.
    EXPECT_EQ(md5Compute(abc, 2), md5Digest(TDes8("ab")));

    TFixedBuf8<20> into;
    into.Append(uint8_t{'z'});
    // This form replaces what into held, so the 'z' is gone and into equals the plain digest.
    md5Digest(abc, into);
    EXPECT_EQ(into, digest);
}

} // namespace
