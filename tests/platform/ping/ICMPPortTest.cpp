// ICMP messages and the port, against a fake socket and, where the system allows it, loopback.
#include "ICMPPort.h"
#include "FakeIcmpSocket.h"

#include "EventLoop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace ping;
using ping::test::FakeSockets;

namespace {

// 0xffff - 0xddf2 is 0x220d; the single byte 0x01 becomes the word 0x0100, whose complement is
// 0xfeff.
TEST(IcmpMessage, ChecksumIsTheComplementedOnesComplementSum) {
    // The example words of RFC 1071: their sum is 0xddf2.
    EXPECT_EQ(InternetChecksum(std::string("\x00\x01\xf2\x03\xf4\xf5\xf6\xf7", 8)), 0xffff - 0xddf2);
    // An odd last byte counts as the high half of a word.
    EXPECT_EQ(InternetChecksum(std::string("\x01", 1)), 0xfeff);
}

TEST(IcmpMessage, EncodesAndDecodesWithItsChecksum) {
    IcmpMessage m;
    m.Type = 8;
    m.SubType = 0;
    m.Identifier = 0x1234;
    m.Sequence = 3;
    m.Data = "123456789a";
    std::string bytes = m.Encode();
    // The data follows the fixed header directly.
    ASSERT_EQ(bytes.size(), IcmpHeaderSize + 10);
    // Type and code come first; bytes 2 and 3 hold the checksum.
    EXPECT_EQ(bytes.substr(0, 2), std::string("\x08\x00", 2));
    // Identifier and sequence are big-endian: 0x1234, then 0x0003.
    EXPECT_EQ(bytes.substr(4, 4), std::string("\x12\x34\x00\x03", 4));

    std::optional<IcmpMessage> back = IcmpMessage::Decode(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Data, "123456789a");
    EXPECT_EQ(back->Sequence, 3);
    EXPECT_TRUE(back->ChecksumOk);

    // One changed data bit still decodes but fails the checksum; a buffer one byte short of a
    // header does not decode at all.
    bytes.back() ^= 0x01;
    EXPECT_FALSE(IcmpMessage::Decode(bytes)->ChecksumOk);
    EXPECT_FALSE(IcmpMessage::Decode(bytes.substr(0, IcmpHeaderSize - 1)));
}

class Port : public ::testing::Test {
protected:
    FakeSockets sockets;
    // The port opens its socket through the FakeSockets factory, which counts opens and keeps the
    // last socket.
    ICMPPort port{sockets.Factory()};
};

TEST_F(Port, OnlyANumericIpv4AddressSwitchesItOn) {
    // Each is refused without a lookup: empty, names, three parts, a trailing space, IPv6 and an
    // octet above 255.
    for (const char* host : {"", "localhost", "example.org", "10.0.0", "10.0.0.1 ", "::1", "300.1.1.1"}) {
        port.RemoteHost = host;
        EXPECT_EQ(port.SetActive(true), IcmpError::NotNumeric) << host;
        EXPECT_FALSE(port.Active());
    }
    // None of the refused hosts opened a socket.
    EXPECT_EQ(sockets.opened, 0);
    port.RemoteHost = "192.0.2.7";
    EXPECT_EQ(port.SetActive(true), IcmpError::None);
    EXPECT_TRUE(port.Active());
    EXPECT_EQ(port.SetActive(false), IcmpError::None);
    EXPECT_FALSE(port.Active());
}

TEST_F(Port, ASystemThatRefusesTheSocketLeavesItOff) {
    // A refusal from the socket factory is returned as it is.
    sockets.refuse = IcmpError::NotPermitted;
    port.RemoteHost = "127.0.0.1";
    EXPECT_EQ(port.SetActive(true), IcmpError::NotPermitted);
    EXPECT_FALSE(port.Active());
    // Send on a port that is off reports NotActive.
    EXPECT_EQ(port.Send("x"), IcmpError::NotActive);
}

TEST_F(Port, SendsNumberedMessagesOfTheTypeSetAndReportsWhatComesBack) {
    port.RemoteHost = "192.0.2.7";
    ASSERT_EQ(port.SetActive(true), IcmpError::None);
    port.MessageType = 8;
    port.MessageSubType = 0;
    EXPECT_EQ(port.Send("123456789a"), IcmpError::None);
    EXPECT_EQ(port.Send("123456789a"), IcmpError::None);
    ASSERT_EQ(sockets.last->sent.size(), 2u);
    EXPECT_EQ(sockets.last->sent[0].to, "192.0.2.7");
    std::optional<IcmpMessage> first = IcmpMessage::Decode(sockets.last->sent[0].message);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Type, 8);
    EXPECT_EQ(first->Data, "123456789a");
    // Each Send raises the sequence by one.
    EXPECT_EQ(IcmpMessage::Decode(sockets.last->sent[1].message)->Sequence, first->Sequence + 1);

    struct In {
        int type, subType;
        std::string data;
        bool ok;
    };
    std::vector<In> got;
    port.OnDataIn = [&](uint8_t t, uint8_t s, const std::string& d, bool ok) {
        got.push_back({t, s, d, ok});
    };
    IcmpMessage reply = *first;
    reply.Type = 0;
    std::string bytes = reply.Encode();
    // The reply keeps identifier, sequence and data; only its type changes.
    sockets.last->Receive(bytes);
    // Flipping a data bit after encoding leaves the checksum stale, so the message still arrives
    // but with ok false.
    bytes[IcmpHeaderSize] ^= 0x40;
    sockets.last->Receive(bytes);
    sockets.last->Receive("\x00\x00"); // shorter than a header: dropped
    // The short packet is dropped without calling OnDataIn.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].type, 0);
    EXPECT_EQ(got[0].data, "123456789a");
    EXPECT_TRUE(got[0].ok);
    EXPECT_FALSE(got[1].ok);

    // An error on the socket's send comes back as SendFailed.
    sockets.last->sendError = 101;
    EXPECT_EQ(port.Send("x"), IcmpError::SendFailed);
}

TEST(SystemPort, EchoesOnLoopbackWhereTheSystemAllowsIt) {
    win32::EventLoop loop;
    ICMPPort port(SystemSockets(loop));
    port.RemoteHost = "127.0.0.1";
    const IcmpError opened = port.SetActive(true);
    // Raw ICMP sockets may need privileges, so a refusal skips the test instead of failing it.
    if (opened == IcmpError::NotPermitted)
        GTEST_SKIP() << Describe(opened);
    ASSERT_EQ(opened, IcmpError::None);
    std::vector<std::string> data;
    bool checksumOk = false;
    port.OnDataIn = [&](uint8_t type, uint8_t, const std::string& d, bool ok) {
        EXPECT_EQ(type, static_cast<uint8_t>(IcmpType::EchoReply));
        data.push_back(d);
        checksumOk = ok;
    };
    ASSERT_EQ(port.Send("123456789a"), IcmpError::None);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls the loop in steps of 50 ms, for at most 5 seconds, until a reply comes.
    while (data.empty() && std::chrono::steady_clock::now() < end)
        loop.processEvents(50);
    EXPECT_THAT(data, ::testing::ElementsAre("123456789a"));
    EXPECT_TRUE(checksumOk);
}

} // namespace
