/*
 * Checks the Oscar text helpers (address splitting, length-capped cuts, tag and markup stripping,
 * screen-name normalization), the password XOR and the hex packet dump. Each test turns a
 * std::string into a descriptor with des() and reads the result back with str(), so every
 * expectation compares plain strings. Several cases probe the fixed caps: 100 bytes for names and
 * hosts, and 1500 bytes for cut or stripped text.
 */
#include "OscarText.h"
#include "OscarFrames.h"
#include "OscarTestSupport.h"
#include "PacketDump.h"
#include "PasswordRoast.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kavio::test;
namespace ofr = kavio::test::oscar;

TEST(OscarText, Address) {
    struct Case {
        std::string address, host;
        uint32_t port;
    };
    // The host ends at the last colon, so "a:b:5190" keeps "a:b". With no colon the host is empty
    // and the port is 0. A host of 101 bytes leaves the host empty while the port still parses.
    const Case cases[] = {
        {"192.0.2.7:5190", "192.0.2.7", 5190},
        {"a:b:5190", "a:b", 5190},
        {"host", "", 0},
        {"host:", "host", 0},
        {std::string(101, 'h') + ":1", "", 1}, // host longer than its buffer
    };
    for (const Case& c : cases) {
        EXPECT_EQ(str(addressHost(des(c.address))), c.host) << c.address;
        EXPECT_EQ(addressPort(des(c.address)), c.port) << c.address;
    }
}

TEST(OscarText, Cuts) {
    EXPECT_EQ(str(leadingText(des("abcdef"), 3)), "abc");
    EXPECT_EQ(str(leadingText(des("abc"), 10)), "abc");
    // Every cut is capped at 1500 bytes as well: asking for 1800 of 2000 bytes gives 1500.
    EXPECT_EQ(leadingText(des(std::string(2000, 'a')), 1800).Length(), 1500);
    EXPECT_EQ(str(textRange(des("abcdef"), 1, 3)), "bcd");
    EXPECT_EQ(str(textRange(des("abcdef"), 4, 10)), "ef");
    // A start at the end of the text, or a negative start, yields an empty range. A range running
    // past the end is clamped, so (4, 10) on "abcdef" gives "ef".
    EXPECT_EQ(textRange(des("abc"), 3, 4).Length(), 0);
    EXPECT_EQ(textRange(des("abc"), -1, 1).Length(), 0);
    EXPECT_EQ(textRange(des(std::string(2000, 'a')), 0, 1999).Length(), 1500);
}

TEST(OscarText, StripTags) {
    struct Case {
        std::string in, out;
    };
    // A '<' opens a tag only when a '>' follows it, so "a < b" and the trailing '<' in "x<y>z<"
    // survive.
    const Case cases[] = {
        {"<b>hi</b> there", "hi there"}, {"a < b", "a < b"}, {"x<y>z<", "xz<"},
        {"<font color=\"red\">", ""},    {"", ""},
    };
    for (const Case& c : cases) {
        TFixedBuf8<1500> dst;
        stripTags(des(c.in), dst);
        EXPECT_EQ(str(dst), c.out) << c.in;
    }
    // The result is cut to 1500 bytes; one too long for dst leaves it alone.
    TFixedBuf8<2000> wide;
    stripTags(des(std::string(1600, 'a')), wide);
    EXPECT_EQ(wide.Length(), 1500);
    // The 1002-byte tag goes and 1001 bytes remain, so the cap applies to the stripped result
    // rather than to the 2003-byte input.
    stripTags(des(std::string(1000, 'a') + "<" + std::string(1000, 'x') + ">b"), wide);
    EXPECT_EQ(str(wide), std::string(1000, 'a') + "b");
    TFixedBuf8<3> narrow;
    narrow.Append(des("old"));
    stripTags(des("<i>four</i>"), narrow);
    EXPECT_EQ(str(narrow), "old");
}

TEST(OscarText, StripMarkup) {
    EXPECT_EQ(str(stripMarkup(des("<b>x</b>y"))), "xy");
    // As these cases show, only a text that begins with '<' is stripped; "a<b>c" comes back
    // unchanged, and a tag left unclosed at the end is dropped.
    EXPECT_EQ(str(stripMarkup(des("a<b>c"))), "a<b>c");
    EXPECT_EQ(str(stripMarkup(des("<b>x<unclosed"))), "x");
    EXPECT_EQ(str(stripMarkup(des(""))), "");
}

TEST(OscarText, NormalizeScreenName) {
    TFixedBuf8<20> name;
    name.Append(des("My Name"));
    // The name is lowercased in place, while the returned copy also loses its spaces.
    EXPECT_EQ(str(normalizeScreenName(name)), "myname");
    EXPECT_EQ(str(name), "my name");
    TDes8 longName = des(std::string(150, 'A'));
    // The result is capped at 100 bytes: 150 'A's give 100 'a's.
    EXPECT_EQ(str(normalizeScreenName(longName)), std::string(100, 'a'));
}

TEST(PasswordRoast, UsesTheTableCyclically) {
    // XOR with zero bytes shows the table itself.
    TDes8 zeros = des(std::string(17, '\0'));
    // The return value is the number of bytes roasted.
    EXPECT_EQ(roastPassword(zeros), 17);
    EXPECT_EQ(ofr::hex(str(zeros)), "f3 26 81 c4 39 86 db 92 71 a3 b9 e6 53 7a 95 7c f3");
    TDes8 pw = des("pass");
    // Roasting twice restores "pass", since XOR with the same table bytes undoes itself.
    roastPassword(pw);
    roastPassword(pw);
    EXPECT_EQ(str(pw), "pass");
}

TEST(PacketDump, Layout) {
    TFixedBuf8<1700> text;
    // Below 16 bytes the dump writes only an error line.
    dumpPacket(des(std::string(15, '\0')), text);
    EXPECT_EQ(str(text), "AIM DUMP ERROR: packet size less than 16 ");

    std::string packet;
    for (int i = 0; i < 26; ++i) {
        packet += static_cast<char>(i == 25 ? 0xAB : i);
    }
    dumpPacket(des(packet), text);
    EXPECT_EQ(str(text), " Length:26\n"
                         "00 01 02 03 04 05 \n"
                         "06 07 08 09 0a 0b 0c 0d 0e 0f \n"
                         "10 11 12 13 14 15 16 17 18 ab \n");

    // A small text stops within 5 bytes of its capacity.
    TFixedBuf8<30> small;
    dumpPacket(des(packet), small);
    EXPECT_LE(small.Length(), 30);
    EXPECT_GE(small.Length(), 25);
    // Even at 30 bytes, the header and the first byte still fit.
    EXPECT_EQ(str(small).substr(0, 14), " Length:26\n00 ");
}

} // namespace
