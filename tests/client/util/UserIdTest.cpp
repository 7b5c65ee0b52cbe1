/*
 * Pins the conversions between a user id's raw bytes and its hex text. The free functions UidToHex
 * and HexToUid are lenient: they cut, stop early or drop a half byte. UserId::fromHex and
 * UserId::fromBytes are strict and accept only exactly ten bytes or twenty hex digits.
 */
#include "UserId.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

const std::string tenBytes = "\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09"s;

TEST(UserIdTest, HexRoundTrip) {
    EXPECT_EQ(UidToHex(tenBytes), "00010203040506070809");
    EXPECT_EQ(UidToHex("\x0a\xff\x10\x00\x00\x00\x00\x00\x00\x7f"s), "0aff100000000000007f");
    // Only the first ten bytes are written as hex, and in lower case.
    EXPECT_EQ(UidToHex(tenBytes + "extra"), "00010203040506070809");
    EXPECT_EQ(HexToUid("00010203040506070809"), tenBytes);
    EXPECT_EQ(HexToUid("0AFF"), "\x0a\xff"s);
    // A trailing odd digit is dropped, so "a" alone gives an empty string.
    EXPECT_EQ(HexToUid("0aF"), "\x0a"s);
    EXPECT_EQ(HexToUid(""), "");
    EXPECT_EQ(HexToUid("a"), "");
    // Reading stops at a NUL byte, while a non-hex character such as a space or 'g' gives nullopt.
    EXPECT_EQ(HexToUid("0a\0ff"s), "\x0a"s);
    EXPECT_EQ(HexToUid("0g"), std::nullopt);
    EXPECT_EQ(HexToUid("00 1"), std::nullopt);
}

TEST(UserIdTest, StrictValue) {
    auto fromHex = UserId::fromHex("000102030405060708FF");
    ASSERT_TRUE(fromHex);
    // Upper-case digits are accepted, and hex() gives them back in lower case.
    EXPECT_EQ(fromHex->hex(), "000102030405060708ff");
    EXPECT_EQ(fromHex->bytes(), "\x00\x01\x02\x03\x04\x05\x06\x07\x08\xff"s);
    auto fromBytes = UserId::fromBytes(fromHex->bytes());
    ASSERT_TRUE(fromBytes);
    EXPECT_EQ(*fromBytes, *fromHex);

    // Nineteen digits, twenty-one digits, a bad digit, a NUL in the text and a leading space are
    // all refused.
    const std::string badHex[] = {"",
                                  "0001020304050607080",
                                  "000102030405060708090",
                                  "00010203040506070g09",
                                  "0001020304050607080\0"s,
                                  " 0001020304050607080"};
    for (const std::string& h : badHex)
        EXPECT_FALSE(UserId::fromHex(h)) << h;
    EXPECT_FALSE(UserId::fromBytes(tenBytes.substr(0, 9)));
    EXPECT_FALSE(UserId::fromBytes(tenBytes + "x"));
    EXPECT_FALSE(UserId::fromBytes(""));
}

} // namespace
