/*
 * Checks the OSCAR codec's free functions and the CByteReader cursor against bytes built by the
 * ofr encoder. Big-endian reads return 0 for any field not wholly inside the source. Byte copies
 * are cut at fixed limits or come back empty when the source is short. Writes skip any field that
 * reaches past the buffer's current length but still return its width. A round trip checks that
 * the codec and the encoder agree on every header offset. A CByteReader that fails once stays
 * failed, so later reads give 0 and nothing remains.
 */
#include "OscarCodec.h"
#include "ByteReader.h"
#include "OscarFrames.h"
#include "OscarTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kavio::test;
namespace ofr = kavio::test::oscar;

TEST(OscarCodec, GetReadsBigEndianAndNothingOutside) {
    // Five bytes, indices 0 to 4. getU16(3) reads bytes 3 and 4, so 0x789A is the last 16-bit
    // field that fits.
    const TDes8 src = des(ofr::bytes("12 34 56 78 9A"));
    EXPECT_EQ(getU8(4, src), 0x9A);
    EXPECT_EQ(getU16(0, src), 0x1234);
    EXPECT_EQ(getU16(3, src), 0x789A);
    EXPECT_EQ(getU32(1, src), 0x3456789Au);
    // A field that does not lie wholly inside reads as 0.
    EXPECT_EQ(getU8(5, src), 0);
    // A negative offset counts as outside, just like one past the end.
    EXPECT_EQ(getU8(-1, src), 0);
    // getU16(4) would need byte 5 as well, and getU32(2) would need bytes 2 to 5, so both read 0.
    EXPECT_EQ(getU16(4, src), 0);
    EXPECT_EQ(getU32(2, src), 0u);
}

TEST(OscarCodec, GetBytesCutsAndRefusesShortSources) {
    struct Case {
        int srcSize, offset, count, expected;
    };
    // Each case gives the source size, offset, count and expected result length. In {10, 4, 6, 6}
    // the field ends exactly at byte 10. In {10, 4, 7, 0} it runs one byte past, so nothing is
    // returned. A negative count or offset, or a zero count at the end, also gives an empty
    // result.
    const Case cases[] = {
        {2000, 0, 1600, 1599}, // cut to 1599, not 1600
        {1000, 0, 1200, 0},    // source too short: nothing, not a part
        {10, 4, 6, 6},         {10, 4, 7, 0}, {10, 0, -1, 0}, {10, -2, 2, 0}, {10, 10, 0, 0},
    };
    for (const Case& c : cases) {
        const TDes8 src = des(std::string(c.srcSize, 'x'));
        EXPECT_EQ(getBytes(c.offset, c.count, src).Length(), c.expected) << c.srcSize << "/" << c.count;
    }
    const TDes8 big = des(std::string(3000, 'y'));
    // getLongBytes stops at 2147 where getBytes stops at 1599. A count of 2000 is under that cut
    // and comes back whole.
    EXPECT_EQ(getLongBytes(0, 2148, big).Length(), 2147);
    EXPECT_EQ(getLongBytes(0, 2000, big).Length(), 2000);

    // Into a destination: cut to its capacity, emptied when the source is short.
    TFixedBuf8<4> dst;
    // The count is cut to the capacity before the source is checked. Count 10 becomes 4, and
    // offset 1 + 4 = 5 fits in the 8 bytes, giving "bcde".
    getBytesInto(1, 10, des("abcdefgh"), dst);
    EXPECT_EQ(str(dst), "bcde");
    // 6 + 4 = 10 runs past the 8 bytes, so the destination is emptied rather than keeping "bcde".
    getBytesInto(6, 4, des("abcdefgh"), dst);
    EXPECT_EQ(dst.Length(), 0);
    TFixedBuf8<3000> wide;
    getLongBytesInto(0, 3000, big, wide);
    EXPECT_EQ(wide.Length(), 2148);
}

TEST(OscarCodec, TlvSize) {
    // tlv(1, "abc") is 2 type + 2 length + 3 value = 7 bytes. tlv(5, "") is 4 bytes starting at
    // offset 7, and offset 11 is the end of the list, so -1.
    const std::string list = ofr::tlv(1, "abc") + ofr::tlv(5, "");
    const TDes8 src = des(list);
    EXPECT_EQ(tlvSize(0, src), 7);
    EXPECT_EQ(tlvSize(7, src), 4);
    EXPECT_EQ(tlvSize(11, src), -1);
    // Only the type and half the length remain.
    EXPECT_EQ(tlvSize(0, des(ofr::bytes("00 01 00"))), -1);
    // The stated length runs past the end.
    EXPECT_EQ(tlvSize(0, des(ofr::bytes("00 01 00 05 61 62"))), -1);
}

TEST(OscarCodec, PutWritesBigEndianInsideTheLengthOnly) {
    TFixedBuf8<32> dst;
    // The puts write only inside the length (16), not the capacity (32). 6 header bytes + 10 SNAC
    // bytes fill it exactly.
    dst.SetLength(16);
    // The sequence 0x10001 goes out as its low 16 bits, 0x0001, which is why the expected header
    // is the one built by flap(2, 1, ...).
    int at = putFlapHeader(2, 0x10001, 10, dst);
    at += putSnacHeader(at, dst, 0x13, 0x07, 0, 0, 0x10005);
    EXPECT_EQ(at, 16);
    EXPECT_EQ(ofr::hex(str(dst)),
              ofr::hex(ofr::flap(2, 1, "").substr(0, 4) + ofr::u16(10) + ofr::snac(0x13, 0x07, 0x10005)));

    TFixedBuf8<8> small;
    small.SetLength(6);
    // 70000 is 0x11170, so the sequence field holds 11 70. The header reads 2a, channel 05,
    // sequence 11 70 and length 00 00.
    EXPECT_EQ(putFlapHeader(5, 70000, 0, small), 6);
    EXPECT_EQ(ofr::hex(str(small)), "2a 05 11 70 00 00");
    // Fields that reach past the length are not written, but still counted.
    EXPECT_EQ(putU32(4, 0xDEADBEEF, small), 4);
    EXPECT_EQ(putU16(5, 0xFFFF, small), 2);
    EXPECT_EQ(putU8(6, 0xFF, small), 1);
    EXPECT_EQ(putBytes(3, des("abcd"), small), 4);
    EXPECT_EQ(ofr::hex(str(small)), "2a 05 11 70 00 00");
    // 2 + 4 = 6 fits exactly, so "abcd" replaces bytes 2 to 5.
    EXPECT_EQ(putBytes(2, des("abcd"), small), 4);
    EXPECT_EQ(str(small), std::string("\x2A\x05", 2) + "abcd");
    // Only bytes 0 to 3 change. The "cd" left by the previous put stays as 63 64.
    EXPECT_EQ(putU32(0, 0x01020304, small), 4);
    EXPECT_EQ(ofr::hex(str(small)), "01 02 03 04 63 64");
}

TEST(OscarCodec, ReverseBytes) {
    struct Case {
        std::string in;
        int offset, count;
        std::string out;
    };
    const Case cases[] = {
        {"00 00 12 34", 0, 4, "34 12 00 00"},
        {"01 02 03", 0, 3, "03 02 01"},       // odd count: the middle stays
        {"AA 01 02 BB", 1, 2, "aa 02 01 bb"}, // a field inside
        {"01 02 03", 2, 2, "01 02 03"},       // runs past the length: untouched
    };
    for (const Case& c : cases) {
        TFixedBuf8<8> dst;
        dst.Append(des(ofr::bytes(c.in)));
        // The return is the count even in the last case, where the field runs past the length and
        // nothing is reversed.
        EXPECT_EQ(reverseBytes(c.offset, c.count, dst), c.count);
        EXPECT_EQ(ofr::hex(str(dst)), ofr::hex(ofr::bytes(c.out))) << c.in;
    }
}

TEST(OscarCodec, ParseUIntTakesEveryByteAsADigit) {
    EXPECT_EQ(parseUInt(des("5190")), 5190u);
    EXPECT_EQ(parseUInt(des("")), 0u);
    EXPECT_EQ(parseUInt(des("0")), 0u);
    // Each byte adds its value minus '0' without a digit check. For "1a" that is 1 * 10 + ('a' -
    // '0') = 10 + 49 = 59.
    EXPECT_EQ(parseUInt(des("1a")), 10u + ('a' - '0'));
}

// The codec builds a whole frame that an encoder written apart from it reads back, and reads
// frames that encoder made.
TEST(OscarCodec, RoundTripAgainstTheIndependentEncoder) {
    // The body is 2 + 4 + a 5-byte TLV = 11 bytes. The payload is then 10 + 11 = 21 and the whole
    // frame 27 bytes.
    const std::string body = ofr::u16(0x1F40) + ofr::u32(0x3DFC5381) + ofr::tlv(0xCA, ofr::u8(4));
    const std::string expected = ofr::flap(2, 0xFFFF, ofr::snac(0x13, 0x09, 0xE50009, body));

    const int payloadLength = 10 + static_cast<int>(body.size());
    TFixedBuf8<100> frame;
    frame.SetLength(6 + payloadLength);
    // 0x3FFFF keeps its low 16 bits, 0xFFFF, the sequence the expected frame was built with.
    int at = putFlapHeader(2, 0x3FFFF, payloadLength, frame);
    at += putSnacHeader(at, frame, 0x13, 0x09, 0, 0, 0xE50009);
    at += putU16(at, 0x1F40, frame);
    at += putU32(at, 0x3DFC5381, frame);
    // The TLV is written by hand (type 0xCA, length 1, value 4) to match ofr::tlv(0xCA,
    // ofr::u8(4)).
    at += putU16(at, 0xCA, frame);
    at += putU16(at, 1, frame);
    at += putU8(at, 4, frame);
    EXPECT_EQ(at, frame.Length());
    EXPECT_EQ(ofr::hex(str(frame)), ofr::hex(expected));

    const auto flaps = ofr::splitFlaps(str(frame));
    ASSERT_EQ(flaps.size(), 1u);
    const auto snac = ofr::parseSnac(flaps[0].payload);
    ASSERT_TRUE(snac);
    EXPECT_EQ(snac->requestId, 0xE50009u);

    // And back: reading the encoder's bytes with the codec.
    const TDes8 in = des(expected);
    // The offsets are as follows. FLAP: marker 0, channel 1, sequence 2, length 4. SNAC at 6:
    // family 6, subtype 8, flags 10, request id 12 to 15. Body at 16: the u16 at 16, the u32 at 18
    // and the 5-byte TLV at 22, ending at 27.
    EXPECT_EQ(getU8(0, in), 0x2A);
    EXPECT_EQ(getU16(2, in), 0xFFFF);
    EXPECT_EQ(getU16(4, in), payloadLength);
    EXPECT_EQ(getU16(6, in), 0x13);
    EXPECT_EQ(getU16(8, in), 0x09);
    EXPECT_EQ(getU32(12, in), 0xE50009u);
    EXPECT_EQ(getU32(18, in), 0x3DFC5381u);
    EXPECT_EQ(tlvSize(22, in), 5);
}

TEST(ByteReader, ReadsFieldsAndTlvsInOrder) {
    const std::string packet = ofr::u8(7) + ofr::u16(0x0102) + ofr::u32(0x03040506) + ofr::u16le(0x0708) +
                               ofr::u32le(0x090A0B0C) + ofr::u8(3) + "abc" + ofr::u16(2) + "xy" +
                               ofr::tlv(0x131, "nick") + ofr::tlv(0x66, "");
    const TDes8 src = des(packet);
    CByteReader r(src);
    EXPECT_EQ(r.u8(), 7);
    EXPECT_EQ(r.u16(), 0x0102);
    EXPECT_EQ(r.u32(), 0x03040506u);
    EXPECT_EQ(r.u16le(), 0x0708);
    EXPECT_EQ(r.u32le(), 0x090A0B0Cu);
    TFixedBuf8<10> text;
    // bytesU8 and bytesU16 read a 1- or 2-byte length and then that many bytes. Each read replaces
    // the buffer's content, which is why the second gives "xy" and not "abcxy".
    EXPECT_TRUE(r.bytesU8(text));
    EXPECT_EQ(str(text), "abc");
    EXPECT_TRUE(r.bytesU16(text));
    EXPECT_EQ(str(text), "xy");
    CTlv t;
    ASSERT_TRUE(r.tlv(t));
    EXPECT_EQ(t.type, 0x131);
    EXPECT_EQ(t.length, 4);
    // valueOffset counts from the start of the packet, so it indexes the original string directly.
    EXPECT_EQ(packet.substr(t.valueOffset, t.length), "nick");
    ASSERT_TRUE(r.tlv(t));
    EXPECT_EQ(t.type, 0x66);
    EXPECT_EQ(r.remaining(), 0);
    EXPECT_TRUE(r.ok());
}

TEST(ByteReader, LengthsFromTheWireNeverReachPastThePacket) {
    struct Case {
        const char* name;
        std::string packet;
        bool (*read)(CByteReader&);
    };
    const Case cases[] = {
        {"u32 on three bytes", ofr::bytes("01 02 03"),
         [](CByteReader& r) {
             r.u32();
             return r.ok();
         }},
        {"u8 length past the end", ofr::u8(5) + "abc",
         [](CByteReader& r) {
             TFixedBuf8<10> d;
             return r.bytesU8(d);
         }},
        {"u16 length past the end", ofr::u16(0xFFFF) + "abc",
         [](CByteReader& r) {
             TFixedBuf8<10> d;
             return r.bytesU16(d);
         }},
        {"longer than the buffer", ofr::u8(11) + std::string(11, 'a'),
         [](CByteReader& r) {
             TFixedBuf8<10> d;
             return r.bytesU8(d);
         }},
        {"tlv past the end", ofr::u16(6) + ofr::u16(300) + "cookie",
         [](CByteReader& r) {
             CTlv t;
             return r.tlv(t);
         }},
        {"tlv header cut", ofr::bytes("00 06 01"),
         [](CByteReader& r) {
             CTlv t;
             return r.tlv(t);
         }},
        {"negative skip", "abc", [](CByteReader& r) { return r.skip(-1); }},
        {"skip past the end", "abc", [](CByteReader& r) { return r.skip(4); }},
        {"seek past the end", "abc", [](CByteReader& r) { return r.seek(4); }},
    };
    for (const Case& c : cases) {
        const TDes8 src = des(c.packet);
        CByteReader r(src);
        // A valid read that runs too long also fails. In "longer than the buffer", 11 bytes are
        // present but the destination holds only 10.
        EXPECT_FALSE(c.read(r)) << c.name;
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.u8(), 0) << c.name; // stays failed
        EXPECT_EQ(r.remaining(), 0) << c.name;
    }
    const TDes8 two = des("ab");
    // A start offset equal to the size (2) is accepted. One past it (3) fails at construction.
    EXPECT_FALSE(CByteReader(two, 3).ok());
    EXPECT_TRUE(CByteReader(two, 2).ok());
}

} // namespace
