#include "AIMPacket.h"
#include "OscarFrames.h"
#include "OscarTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace kavio::test;
namespace ofr = kavio::test::oscar;

struct Seen {
    int channel;
    int sequence;
    std::string payload;
    bool oversized = false;
    bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& s, std::ostream* os) {
    *os << "{ch " << s.channel << ", seq " << s.sequence << ", " << s.payload.size() << " bytes"
        << (s.oversized ? ", oversized}" : "}");
}

// Feeds the stream byte by byte, as the socket delivers it, and collects every complete frame.
std::vector<Seen> collect(CAIMPacket& packet, const std::string& stream) {
    std::vector<Seen> seen;
    for (char c : stream) {
        packet.addByte(static_cast<uint8_t>(c));
        if (packet.isComplete()) {
            seen.push_back(
                {packet.channel(), packet.sequence(), str(packet.payload()), packet.isOversized()});
            packet.reset();
        }
    }
    return seen;
}

// Feeds the stream in received blocks of blockSize bytes, as the socket hands them over.
std::vector<Seen> collectBlocks(CAIMPacket& packet, const std::string& stream, size_t blockSize) {
    std::vector<Seen> seen;
    const auto* bytes = reinterpret_cast<const uint8_t*>(stream.data());
    for (size_t block = 0; block < stream.size(); block += blockSize) {
        const int length = static_cast<int>(std::min(blockSize, stream.size() - block));
        for (int at = 0; at < length;) {
            const int taken = packet.addBytes(bytes + block + at, length - at);
            EXPECT_GT(taken, 0);
            at += taken;
            if (packet.isComplete()) {
                seen.push_back(
                    {packet.channel(), packet.sequence(), str(packet.payload()), packet.isOversized()});
                packet.reset();
            }
        }
    }
    return seen;
}

TEST(AIMPacket, CollectsFramesFromAByteStream) {
    // Servers send contact lists, offline messages and profiles up to the length field's limit.
    const std::string largest(0xFFFF, '\x2A');
    const std::string listReply(6807, 'L');
    const std::string overLimit = ofr::flap(2, 9, std::string(5001, '\x2A'));
    struct Case {
        const char* name;
        std::string stream;
        std::vector<Seen> expected;
        int limit = CAIMPacket::kPayloadCapacity;
    };
    const Case cases[] = {
        {"leading garbage dropped", ofr::bytes("00 2A 02 00 01 00 02 AB CD"), {{2, 1, ofr::bytes("AB CD")}}},
        {"0x2A inside the payload is data",
         ofr::flap(2, 1, "\x2A\x2A\x01") + ofr::flap(5, 2, ""),
         {{2, 1, "\x2A\x2A\x01"}, {5, 2, ""}}},
        {"empty frame completes on its header",
         ofr::flap(5, 3, "") + ofr::flap(4, 4, "x"),
         {{5, 3, ""}, {4, 4, "x"}}},
        {"a contact-list reply of 6807 bytes",
         ofr::flap(2, 5, listReply) + ofr::flap(2, 6, "next"),
         {{2, 5, listReply}, {2, 6, "next"}}},
        {"the largest payload the header can announce", ofr::flap(2, 5, largest), {{2, 5, largest}}},
        // The dropped payload is full of 0x2A: none of it may start a frame.
        {"a frame over a lower limit is handed over without its payload",
         overLimit + ofr::flap(1, 6, ofr::u32(1)),
         {{2, 9, "", true}, {1, 6, ofr::u32(1)}},
         5000},
        {"garbage between frames",
         ofr::flap(2, 7, "a") + "zz\x01" + ofr::flap(2, 8, "b"),
         {{2, 7, "a"}, {2, 8, "b"}}},
        {"cut-off frame stays pending", ofr::flap(2, 1, "abc").substr(0, 8), {}},
    };
    for (const Case& c : cases) {
        CAIMPacket packet;
        packet.setPayloadLimit(c.limit);
        EXPECT_EQ(collect(packet, c.stream), c.expected) << c.name;
        // Whole blocks give the same frames wherever the block edges fall: inside the header,
        // on the frame start, inside the payload, or around the whole stream.
        for (size_t blockSize : {size_t{1}, size_t{3}, size_t{7}, size_t{1024}, c.stream.size() + 1}) {
            CAIMPacket blocks;
            blocks.setPayloadLimit(c.limit);
            EXPECT_EQ(collectBlocks(blocks, c.stream, blockSize), c.expected)
                << c.name << ", blocks of " << blockSize;
        }
        // The independent decoder agrees on the frames that are kept.
        if (c.limit == CAIMPacket::kPayloadCapacity) {
            std::vector<Seen> theirs;
            for (const auto& f : ofr::splitFlaps(c.stream)) {
                theirs.push_back({f.channel, f.sequence, f.payload});
            }
            EXPECT_EQ(theirs, c.expected) << c.name;
        }
    }
}

TEST(AIMPacket, HeaderFieldsAndReset) {
    CAIMPacket packet;
    EXPECT_EQ(packet.payloadLength(), -1);
    const std::string frame = ofr::flap(2, 0x1234, ofr::snac(0x13, 0x06, 0));
    for (size_t i = 0; i < 6; ++i) {
        packet.addByte(static_cast<uint8_t>(frame[i]));
    }
    EXPECT_EQ(packet.payloadLength(), 10);
    EXPECT_FALSE(packet.isComplete());
    for (size_t i = 6; i < frame.size(); ++i) {
        packet.addByte(static_cast<uint8_t>(frame[i]));
    }
    ASSERT_TRUE(packet.isComplete());
    EXPECT_EQ(packet.snacFamily(), 0x13);
    EXPECT_EQ(packet.snacSubtype(), 0x06);
    EXPECT_EQ(str(packet.header()), frame.substr(0, 6));
    // Bytes given to a complete frame are dropped until it is reset.
    packet.addByte(0x2A);
    EXPECT_EQ(packet.payload().Length(), 10);
    packet.reset();
    EXPECT_EQ(packet.payloadLength(), -1);
    EXPECT_EQ(packet.payload().Length(), 0);

    // An empty payload has no SNAC words.
    EXPECT_EQ(collect(packet, ofr::flap(2, 1, "")).size(), 1u);
    for (char c : ofr::flap(2, 1, "")) {
        packet.addByte(static_cast<uint8_t>(c));
    }
    EXPECT_EQ(packet.snacFamily(), 0);
    EXPECT_EQ(packet.snacSubtype(), 0);
}

// A reset in the middle of a frame (a new connection) starts over at the next frame start.
TEST(AIMPacket, ResetDropsAHalfFrame) {
    CAIMPacket packet;
    const std::string half = ofr::flap(2, 1, "abcdef").substr(0, 9);
    collect(packet, half);
    packet.reset();
    const auto seen = collect(packet, ofr::flap(1, 0, ofr::u32(1)));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].payload, ofr::u32(1));
}

// A frame wholly inside the received block is read where it lies, with no copy; one that
// crosses the block's edge is collected, and its payload outlives the first block.
TEST(AIMPacket, FramesInsideTheBlockAreReadInPlace) {
    const std::string stream =
        ofr::flap(2, 1, "first") + ofr::flap(2, 2, "second") + ofr::flap(2, 3, "third");
    const size_t firstBlock = ofr::flap(2, 1, "first").size() + 9;
    std::string block = stream.substr(0, firstBlock);
    CAIMPacket packet;
    auto* bytes = reinterpret_cast<const uint8_t*>(block.data());
    int at = packet.addBytes(bytes, static_cast<int>(block.size()));
    ASSERT_TRUE(packet.isComplete());
    EXPECT_EQ(str(packet.payload()), "first");
    EXPECT_EQ(packet.payload().Ptr(), bytes + 6);
    packet.reset();
    EXPECT_EQ(packet.payload().Length(), 0);
    EXPECT_EQ(packet.addBytes(bytes + at, static_cast<int>(block.size()) - at), 9);
    EXPECT_FALSE(packet.isComplete());
    // The next block overwrites the first one's bytes.
    block.assign(stream.substr(firstBlock));
    bytes = reinterpret_cast<const uint8_t*>(block.data());
    at = packet.addBytes(bytes, static_cast<int>(block.size()));
    ASSERT_TRUE(packet.isComplete());
    EXPECT_EQ(str(packet.payload()), "second");
    packet.reset();
    packet.addBytes(bytes + at, static_cast<int>(block.size()) - at);
    ASSERT_TRUE(packet.isComplete());
    EXPECT_EQ(str(packet.payload()), "third");
    EXPECT_EQ(packet.payload().Ptr(), bytes + at + 6);
    EXPECT_EQ(packet.sequence(), 3);
}

} // namespace
