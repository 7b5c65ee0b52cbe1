/*
 * Checks CAIMWriter through a fixture that records every frame the writer hands its engine and
 * every line it logs to the sink. Frames are compared as hex strings against ofr builders, so each
 * test pins both the FLAP header, with its channel and running sequence, and the SNAC bytes. The
 * tests also cover a missing engine, a request too long for its buffer, and how the writer's log
 * line describes and dumps a frame.
 */
#include "AIMWriter.h"
#include "OscarCodec.h"
#include "OscarFrames.h"
#include "OscarTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kavio::test;
namespace ofr = kavio::test::oscar;

class AIMWriterTest : public ::testing::Test {
protected:
    CTransportSettings settings{0, "login.icq.com", 5190, "123456", "pass", 1, 3, 1252};
    RecordingSink sink;
    RecordingEngine engine;
    // Declared after settings and sink, so both exist when the writer is built from them.
    CAIMWriter writer{settings, sink};

    // Every test starts with the engine attached; ADroppedFrameStillUsesItsNumber detaches it.
    void SetUp() override { writer.setEngine(&engine); }
    std::string lastLog() const { return sink.texts(TrelinkEvent::Log).back(); }
};

TEST_F(AIMWriterTest, FramesCarryTheSequenceTheyWereBuiltWith) {
    writer.sendKeepAlive();
    writer.sendClose();
    writer.sendKeepAlive();
    ASSERT_EQ(engine.frames.size(), 3u);
    // Keep-alives go on channel 5 and the close on channel 4. Each frame takes the next sequence,
    // 0, 1, 2, so the next one to be used is 3.
    EXPECT_EQ(ofr::hex(engine.frames[0]), "2a 05 00 00 00 00");
    EXPECT_EQ(ofr::hex(engine.frames[1]), "2a 04 00 01 00 00");
    EXPECT_EQ(ofr::hex(engine.frames[2]), "2a 05 00 02 00 00");
    EXPECT_EQ(writer.getFlapSequence(), 3u);
}

TEST_F(AIMWriterTest, ADroppedFrameStillUsesItsNumber) {
    // With no engine the frame is dropped, but sequence 0 is still spent, so the next frame
    // carries 1.
    writer.setEngine(nullptr);
    writer.sendKeepAlive();
    EXPECT_TRUE(sink.logged("AIMWriter: writerEngine=NULL "));
    writer.setEngine(&engine);
    writer.sendKeepAlive();
    ASSERT_EQ(engine.frames.size(), 1u);
    EXPECT_EQ(ofr::hex(engine.frames[0]), "2a 05 00 01 00 00");
    EXPECT_TRUE(sink.logged("AIMWriter: data sended "));
}

TEST_F(AIMWriterTest, SequenceWrapsOnTheWire) {
    // The 16-bit sequence field goes from ff ff to 00 00.
    writer.setFlapSequence(0xFFFF);
    writer.sendKeepAlive();
    writer.sendKeepAlive();
    EXPECT_EQ(ofr::hex(engine.frames[0]), "2a 05 ff ff 00 00");
    EXPECT_EQ(ofr::hex(engine.frames[1]), "2a 05 00 00 00 00");
}

TEST_F(AIMWriterTest, RequestsByteForByte) {
    const std::string typing = ofr::bytes("56 3F C8 09 0B 6F 41 BD 9F 79 42 26 09 DF A2 F3");
    const std::string relay = ofr::bytes("09 46 13 49 4C 7F 11 D1 82 22 44 45 53 54 00 00");
    // Only setDenyListMode puts this item id into its frame.
    writer.setVisibilityItemId(0x0BAD);
    struct Case {
        const char* name;
        void (*send)(CAIMWriter&);
        std::string payload;
    };
    const Case cases[] = {
        {"capabilities", [](CAIMWriter& w) { w.sendCapabilities(); },
         ofr::snac(0x02, 0x04, 4, ofr::tlv(5, typing + relay + relay))},
        {"buddy list add", [](CAIMWriter& w) { w.sendBuddyListAdd(des("Some Body")); },
         ofr::snac(0x03, 0x04, 0, ofr::u8(9) + "Some Body")},
        {"privacy mode", [](CAIMWriter& w) { w.sendPrivacyMode(0x1234, 3, 0xE50009); },
         ofr::snac(0x13, 0x09, 0xE50009,
                   ofr::u16(0) + ofr::u16(0) + ofr::u16(0x1234) + ofr::u16(4) + ofr::u16(5) +
                       ofr::tlv(0xCA, ofr::u8(3)))},
        {"deny list mode", [](CAIMWriter& w) { w.setDenyListMode(); },
         ofr::snac(0x13, 0x09, 0x20009,
                   ofr::u16(0) + ofr::u16(0) + ofr::u16(0x0BAD) + ofr::u16(4) + ofr::u16(5) +
                       ofr::tlv(0xCA, ofr::u8(4)))},
    };
    // Each case sends exactly one frame, so the expected sequence counts 0 to 3.
    uint16_t sequence = 0;
    for (const Case& c : cases) {
        c.send(writer);
        ASSERT_FALSE(engine.frames.empty()) << c.name;
        EXPECT_EQ(ofr::hex(engine.frames.back()), ofr::hex(ofr::flap(2, sequence++, c.payload))) << c.name;
    }
    // 6 FLAP + 10 SNAC + 4 TLV header + three 16-byte capabilities = 68 bytes.
    EXPECT_EQ(engine.frames[0].size(), 68u);
}

TEST_F(AIMWriterTest, ARequestTooLongForItsBufferIsNotSent) {
    // 6 + 10 + 1 + 104 bytes do not fit the 120-byte frame.
    writer.sendBuddyListAdd(des(std::string(104, 'a')));
    EXPECT_TRUE(engine.frames.empty());
    // Unlike a frame dropped for lack of an engine, a request refused for its size spends no
    // sequence number.
    EXPECT_EQ(writer.getFlapSequence(), 0u);
    // 103 name bytes make exactly 120, which is sent.
    writer.sendBuddyListAdd(des(std::string(103, 'a')));
    ASSERT_EQ(engine.frames.size(), 1u);
    EXPECT_EQ(engine.frames[0].size(), 120u);
}

TEST_F(AIMWriterTest, SendLogLine) {
    struct Case {
        std::string frame;
        bool dump;
        std::string line;
    };
    const std::string rosterActivate = ofr::flap(2, 0, ofr::snac(0x13, 0x07, 7));
    const std::string signOn = ofr::flap(1, 0, ofr::u32(1) + ofr::tlv(6, "cookie"));
    // A frame under 16 bytes gets no SNAC fields. Longer frames report bytes 7 and 9: the roster
    // frame's 00 13 00 07 gives Type:13 SubType:7, and the sign-on frame's 00 00 00 01 gives
    // Type:0 SubType:1 with Length 6 + 4 + 10 = 20.
    const Case cases[] = {
        {std::string(15, 'x'), false, " SEND PACKET: < 16 bytes"},
        {rosterActivate, false, "SEND PACKET:  SNAC Type:13 SNAC SubType:7 Length:16"},
        // Bytes 7 and 9 are reported whatever the channel.
        {signOn, false, "SEND PACKET:  SNAC Type:0 SNAC SubType:1 Length:20"},
        {rosterActivate, true,
         "SEND PACKET:  SNAC Type:13 SNAC SubType:7 Length:16\n"
         "2a 02 00 00 00 0a \n00 13 00 07 00 00 00 00 00 07 \n"},
    };
    for (const Case& c : cases) {
        writer.sendPacket(des(c.frame), c.dump);
        EXPECT_EQ(lastLog(), c.line);
    }
}

TEST_F(AIMWriterTest, ADumpStaysInsideTheLogBuffer) {
    // At three characters per byte, a full dump of 1000 bytes would need about 3000 characters;
    // the line stays between 1680 and 1700.
    writer.sendPacket(des(std::string(1000, '\x11')), true);
    const std::string line = lastLog();
    EXPECT_GE(line.size(), 1680u);
    EXPECT_LE(line.size(), 1700u);
}

TEST(AIMWriter, LifecycleLogsNameTheAccountsNetwork) {
    RecordingSink sink;
    {
        CAIMWriter writer(CTransportSettings(2, "h", 1, "l", "p", 1, 0, 0), sink);
        // A new writer starts the message sequence at 0xFFFF and the visibility item id at 0.
        EXPECT_EQ(writer.getMessageSequence(), 0xFFFF);
        EXPECT_EQ(writer.getVisibilityItemId(), 0u);
        // The pending operation is still held when the writer is destroyed at the end of this
        // scope.
        writer.setPendingOperation(std::make_unique<CAIMRosterOperation>(CContactElement(2), 1, 1));
        writer.sendKeepAlive();
    }
    // The scope has closed, so the destructor's line is the last event recorded.
    ASSERT_GE(sink.events.size(), 2u);
    EXPECT_EQ(sink.events.front().text, " CAIMWriter::CAIMWriter() ");
    EXPECT_EQ(sink.events.back().text, " CAIMWriter::~CAIMWriter() ");
    for (const auto& e : sink.events) {
        EXPECT_EQ(e.networkId, 2);
        EXPECT_EQ(e.type, TrelinkEvent::Log);
    }
}

} // namespace
