// The byte helpers, the field split and the YMSG connection against a recording socket engine.
#include "YahooNetwork.h"
#include "YahooService.h"
#include "YahooTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace kavio::test::yahoo;
namespace ymsg = kavio::test::ymsg;
using ::testing::Contains;
using ::testing::ElementsAre;

TEST(BaseServerHelpers, SearchAtTheEndOfAText) {
    const TDes8 text = des("abcd");
    // The result is the offset of the match, or -1 when the start leaves too few bytes for the
    // pattern.
    EXPECT_EQ(BaseServer::findPattern(des("cd"), 0, text), 2);
    EXPECT_EQ(BaseServer::findPattern(des("cd"), 3, text), -1);
    // findFirstOf wants one byte to spare after the pattern.
    EXPECT_EQ(BaseServer::findFirstOf(text, 0, {des("cd")}), -1);
    EXPECT_EQ(BaseServer::findFirstOf(des("abcde"), 0, {des("cd")}), 2);
    // The position decides before the list order.
    EXPECT_EQ(BaseServer::findFirstOf(des("xQQPPz"), 0, {des("PP"), des("QQ")}), 1);
    // Searching starts at the given index, and a start equal to the length finds nothing.
    EXPECT_EQ(BaseServer::findByte(text, 3, 'd'), 3);
    EXPECT_EQ(BaseServer::findByte(text, 4, 'd'), -1);
    // Converts decimal text, and an empty text gives 0.
    EXPECT_EQ(BaseServer::toNumber(des("1515563606")), 1515563606u);
    EXPECT_EQ(BaseServer::toNumber(des("")), 0u);
    TFixedBuf8<10> ten;
    // Copies from index 1 toward 13, but the destination holds 10 bytes, so "123456789a" remains.
    BaseServer::copyRange(ten, 1, 13, des("0123456789abcdef"));
    EXPECT_EQ(ten.toString(), "123456789a");
    // Bytes compare unsigned, so 0x80 ranks above 0x7F.
    EXPECT_EQ(BaseServer::compareBytes(des("\x80"), des("\x7F"), 1), 1);
}

TEST(BaseServerLog, NeedsAnOwnerAndLogsAnOverlongTextEmpty) {
    RecordingOwner owner;
    {
        BaseServer alone;
        alone.printLog("nobody hears this");
        BaseServer owned(3, &owner);
        owned.printLog(std::string(3001, 'x'));
        owned.printLog("kept");
    }
    // The BaseServer without an owner logs nothing. A 3001-byte text arrives as "", and destroying
    // the owned server logs its close.
    EXPECT_THAT(owner.logs, ElementsAre("", "kept", "BaseServer Closed"));
}

// A connection whose session records what it is handed.
class TestNetwork : public CYahooNetwork {
public:
    // BaseServer is initialized here because it is a virtual base, and the most derived class
    // constructs virtual bases. The owner is also passed to CYahooAuth so that auth messages reach
    // the same log.
    explicit TestNetwork(IYahooOwner& owner) : BaseServer(3, &owner), CYahooNetwork(settingsFor()) {
        CYahooAuth::setOwner(&owner);
        setEngineFactory([this](CSocketObserver&) {
            auto e = std::make_unique<RecordingEngine>();
            engine = e.get();
            return e;
        });
    }
    static CTransportSettings settingsFor() {
        return CTransportSettings(3, "scs.example", 5050, "me", "pw", 1, 0, 0);
    }
    void feed(const std::string& bytes) {
        for (char c : bytes) {
            meByteReceived(static_cast<uint8_t>(c));
        }
    }

    std::vector<std::string> packets;
    int connects = 0;
    RecordingEngine* engine = nullptr;

protected:
    void onConnected() override { ++connects; }
    // Records each packet as its service number followed by its field values in order.
    void onPacket() override {
        std::string p = std::to_string(header().service) + ":";
        for (int i = 0; i < fields().count(); ++i) {
            p += " " + fields().valueText(i);
        }
        packets.push_back(p);
    }
};

class YahooNetworkTest : public ::testing::Test {
protected:
    void connect() {
        net.connect();
        net.MeConnected();
    }
    RecordingOwner owner;
    TestNetwork net{owner};
};

TEST_F(YahooNetworkTest, SplitsABodyIntoFields) {
    const std::string sep("\xC0\x80");
    // Keys and values are separated by C0 80. The final "2" has no separator after it, so the pair
    // 13/2 is not counted and only two fields result. An index past the count reads "".
    net.splitFields(des("1" + sep + "alice" + sep + "94" + sep + "chal" + sep + "13" + sep + "2"));
    EXPECT_EQ(net.fields().count(), 2);
    EXPECT_EQ(net.fields().findKey("94"), 1);
    EXPECT_EQ(net.fields().valueText(1), "chal");
    EXPECT_EQ(net.fields().valueText(5), "");
    // A key whose value is cut short stays pending and is no field.
    net.splitFields(des("7" + sep + std::string(1500, 'v') + sep + "10" + sep));
    EXPECT_EQ(net.fields().count(), 1);
    EXPECT_EQ(net.fields().valueText(0), std::string(1500, 'v'));
}

TEST_F(YahooNetworkTest, RebuildsPacketsFromTheByteStream) {
    connect();
    const std::string two =
        ymsg::packet(6, 0, 9, {{"4", "bob"}, {"14", "hi"}}) + ymsg::packet(2, 0xFFFFFFFF, 9, "");
    // Both packets are rebuilt from single bytes. The header keeps the last packet's status,
    // including 0xFFFFFFFF.
    net.feed(two);
    EXPECT_THAT(net.packets, ElementsAre("6: bob hi", "2:"));
    EXPECT_EQ(net.header().status, 0xFFFFFFFFu);
}

// A header without the mark means the stream is out of step: the connection is lost, the socket
// closed, and nothing after it is read.
TEST_F(YahooNetworkTest, AHeaderWithoutItsMarkEndsTheConnection) {
    connect();
    // The first packet's mark is altered, so the valid packet after it is never read.
    net.feed("YMSH" + ymsg::packet(1, 0, 9, {{"7", "x"}}).substr(4) + ymsg::packet(1, 0, 9, {{"7", "y"}}));
    EXPECT_TRUE(net.packets.empty());
    EXPECT_EQ(owner.disconnections, 1);
    EXPECT_EQ(net.disconnectionReason(), CYahooNetwork::DISCONNECTION_STATUS_DISCONNECT_AND_RECONECT);
    EXPECT_FALSE(net.engine->connected);
    EXPECT_FALSE(net.isConnected());
}

TEST_F(YahooNetworkTest, AnOverlongBodyIsCountedThroughAndDropped) {
    connect();
    // The 2990-byte value does not fit the receive buffer. Its body is still counted off by
    // length, so the packet after it parses.
    const std::string huge = ymsg::packet(6, 0, 9, ymsg::body({{"14", std::string(2990, 'z')}}));
    net.feed(huge + ymsg::packet(6, 0, 9, {{"4", "bob"}}));
    EXPECT_THAT(net.packets, ElementsAre("6: bob"));
    EXPECT_THAT(owner.logs, Contains("CYahooNetwork: ReceivedDataArr is Full"));
}

TEST_F(YahooNetworkTest, FramesWithTheSessionIdRule) {
    net.connect();
    ASSERT_NE(net.engine, nullptr);
    // Nothing goes out before the engine reports the connection.
    net.sendPacket(std::string("x"), 6, 0);
    EXPECT_TRUE(net.engine->stream.empty());
    EXPECT_THAT(owner.logs, Contains("Yahoo: Not Send Command (Transport Disconnected)"));
    net.MeConnected();
    net.setSessionId(0x01020304);
    // Services 87 and 76 go out with session 0, and service 84 carries 0x5A55AA56. Every other
    // service carries the id set here, and the status is passed through unchanged. The protocol
    // version is 11.
    net.sendPacket(ymsg::body({{"1", "me"}}), 87, 0);
    net.sendPacket(std::string(), 84, 0);
    net.sendPacket(std::string(), 76, 0);
    net.sendPacket(std::string(), 6, 0x5A55AA56);
    const auto sent = net.engine->sent();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].session, 0u);
    EXPECT_EQ(sent[0].version, 11);
    EXPECT_EQ(sent[0].fields, (ymsg::Fields{{"1", "me"}}));
    EXPECT_EQ(sent[1].session, 0x5A55AA56u);
    EXPECT_EQ(sent[2].session, 0u);
    EXPECT_EQ(sent[3].session, 0x01020304u);
    EXPECT_EQ(sent[3].status, 0x5A55AA56u);
}

TEST_F(YahooNetworkTest, KeepsTheFirstReasonAndIgnoresAFailureAfterDisconnect) {
    connect();
    // The first failure sets reason 1 and notifies the owner once. The later disconnected(3)
    // changes neither.
    net.ConnectionFailed(2);
    EXPECT_EQ(net.disconnectionReason(), 1);
    EXPECT_EQ(owner.disconnections, 1);
    net.disconnected(3);
    EXPECT_EQ(net.disconnectionReason(), 1);
    EXPECT_EQ(owner.disconnections, 1);

    TestNetwork other(owner);
    other.connect();
    other.MeConnected();
    // After an explicit disconnect the reason is 0, and a later failure does not notify the owner.
    other.disconnect();
    other.ConnectionFailed(4);
    EXPECT_EQ(other.disconnectionReason(), 0);
    EXPECT_EQ(owner.disconnections, 1);
}

} // namespace
