// A whole sign-on over loopback sockets: the product's reader and writer against fake login and
// BOS servers that speak through the test's own frame encoder.
#include "AIMReader.h"
#include "AIMWriter.h"
#include "EventLoop.h"
#include "FakeOscarScripts.h"
#include "OrbiListener.h"
#include "OscarTestSupport.h"
#include "PasswordRoast.h"
#include "ServeUntil.h"
#include "SocketEngine.h"
#include "StaticResolver.h"
#include "TempDir.h"
#include "VirtualClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kavio::test;
namespace ofr = kavio::test::oscar;

using kavio::test::InFolder;

// Same layout as the roster test's item, with an empty TLV block.
std::string item(const std::string& name, uint16_t group, uint16_t id, uint16_t type) {
    return ofr::u16(static_cast<uint16_t>(name.size())) + name + ofr::u16(group) + ofr::u16(id) +
           ofr::u16(type) + ofr::u16(0);
}

size_t countSnacs(const std::vector<ofr::Flap>& frames, uint16_t family, uint16_t subtype) {
    return static_cast<size_t>(std::count_if(frames.begin(), frames.end(), [&](const ofr::Flap& f) {
        // Only channel-2 frames are parsed as SNACs; frames on other channels never count.
        const auto s = f.channel == 2 ? ofr::parseSnac(f.payload) : std::nullopt;
        return s && s->family == family && s->subtype == subtype;
    }));
}

// The parameter is the network id: 0 for ICQ, 2 for AIM.
class OscarSignOn : public ::testing::TestWithParam<int> {
protected:
    TempDir dir;
    InFolder in{dir.path()};
    // The loop runs on a virtual clock with a fixed resolver.
    win32::EventLoop loop{std::make_shared<win32::VirtualClock>(), std::make_shared<win32::StaticResolver>()};
    COrbiListener listener{nullptr, 1};

    template <class Pred>
    bool pumpUntil(Pred pred) {
        // At most 2000 rounds of processEvents(5), stopping as soon as the condition holds; the
        // result is the condition after the last round.
        for (int i = 0; i < 2000 && !pred(); ++i) {
            loop.processEvents(5);
        }
        return pred();
    }
};

TEST_P(OscarSignOn, FromTheLoginServerToTheOfflineMessages) {
    const int networkId = GetParam();
    // 256 bytes, expected back in TLV 6 of the first BOS frame.
    const std::string cookie(256, '\x5A');
    ofr::FakeOscarServer bos;
    // Two roster replies, the first with time 0 and the second closing the list, then three
    // offline messages.
    ofr::scriptBos(bos,
                   {ofr::u8(0) + ofr::u16(2) + item("Friends", 3, 0, 1) + ofr::u32(0),
                    ofr::u8(0) + ofr::u16(1) + item("1001", 3, 7, 0) + ofr::u32(0x3DFC5381)},
                   {{2002, "one"}, {3003, "two"}, {4004, "three"}});
    ofr::FakeOscarServer login;
    const std::string bosAddress = "127.0.0.1:" + std::to_string(bos.port());
    if (networkId == 0) {
        ofr::scriptIcqLogin(login, bosAddress, cookie);
    } else {
        ofr::scriptAimLogin(login, "4711", bosAddress, cookie);
    }
    // Both servers listen before the client connects to the login server.
    login.start();
    bos.start();

    CTransportSettings settings(networkId, "127.0.0.1", login.port(), "123456", "secret", 1, 3, 1252);
    RecordingSink sink;
    RecordingNetwork network;
    CAIMWriter writer(settings, sink);
    CAIMReader reader(settings, nullptr, sink, &network);
    // Reader and writer share this one engine for the login stage, with the reader as its
    // observer.
    std::unique_ptr<CSocketEngine> loginEngine = CSocketEngine::create(reader);
    reader.setEngine(loginEngine.get());
    writer.setEngine(loginEngine.get());
    // The reader gets the writer to answer the server with.
    reader.setStreamWriter(&writer);
    loginEngine->SetServer(TDes8("127.0.0.1"), login.port());
    ASSERT_TRUE(loginEngine->Connect());

    // ICQ expects the three offline messages; AIM expects none.
    const size_t wanted = networkId == 0 ? 3 : 0;
    ASSERT_TRUE(pumpUntil([&] {
        // The idle time ends the sign-on; on ICQ the delete request comes after the messages.
        return sink.messages.size() == wanted && countSnacs(bos.received(), 0x01, 0x11) == 1 &&
               (networkId != 0 || countSnacs(bos.received(), 0x15, 0x02) == 2);
    }));
    // The test goes on only after the client has closed the login connection.
    ASSERT_TRUE(pumpUntil([&] { return login.clientClosed(); }));

    // The login server saw the login and was closed on channel 4.
    const auto toLogin = login.received();
    ASSERT_FALSE(toLogin.empty());
    EXPECT_EQ(toLogin.back().channel, 4);
    if (networkId == 0) {
        TDes8 roasted = TFixedBuf8<20>(des("secret"));
        roastPassword(roasted);
        // The payload after its first four bytes is read as TLVs; TLV 1 must hold the roasted
        // password.
        const auto tlvs = ofr::parseTlvs(toLogin.at(0).payload.substr(4));
        ASSERT_TRUE(tlvs.has_value());
        EXPECT_EQ(tlvs->at(1).value, str(roasted));
    } else {
        // AIM sends one 0x17/0x02 SNAC to the login server.
        EXPECT_EQ(countSnacs(toLogin, 0x17, 0x02), 1u);
    }

    // The BOS server got the cookie on sequence 0 and the whole handshake.
    const auto toBos = bos.received();
    ASSERT_FALSE(toBos.empty());
    EXPECT_EQ(toBos[0].channel, 1);
    EXPECT_EQ(toBos[0].sequence, 0);
    // The payload is the word 1 and TLV 6 with the cookie from the login script.
    EXPECT_EQ(toBos[0].payload, ofr::u32(1) + ofr::tlv(6, cookie));
    for (const auto& [family, subtype] : std::vector<std::pair<uint16_t, uint16_t>>{
             {1, 0x17}, {1, 0x06}, {1, 0x08}, {0x13, 0x05}, {2, 0x04}, {1, 0x02}, {0x13, 0x07}, {1, 0x11}}) {
        // Each handshake SNAC goes out exactly once; the streamed family and subtype name the pair
        // that fails.
        EXPECT_EQ(countSnacs(toBos, family, subtype), 1u) << family << "/" << subtype;
    }
    // Three 4/2 SNACs.
    EXPECT_EQ(countSnacs(toBos, 4, 0x02), 3u);

    EXPECT_EQ(sink.texts(TrelinkEvent::TransportConnected).size(), 1u);
    EXPECT_EQ(sink.texts(TrelinkEvent::AddMeToContactList), std::vector<std::string>{"1001"});
    EXPECT_EQ(sink.texts(TrelinkEvent::AddGroupToContactList).size(), 1u);
    // The sign-on applies status 1 once, and no disconnect is reported.
    EXPECT_EQ(network.signOnStatuses, std::vector<int>{1});
    EXPECT_TRUE(network.reasons.empty());
    std::vector<std::string> texts;
    for (const auto& m : sink.messages) {
        texts.push_back(m.getContact().getContactId() + " " + m.getText());
    }
    if (networkId == 0) {
        EXPECT_EQ(texts, (std::vector<std::string>{"2002 Offline Msg:one", "3003 Offline Msg:two",
                                                   "4004 Offline Msg:three"}));
    } else {
        // No offline request goes out on AIM.
        EXPECT_EQ(countSnacs(toBos, 0x15, 0x02), 0u);
    }
    // The password is nowhere in the log.
    for (const auto& e : sink.events) {
        // "secret" is the password given to the settings.
        EXPECT_EQ(e.text.find("secret"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(IcqAndAim, OscarSignOn, ::testing::Values(0, 2));

} // namespace
