/*
 * Tests the OSCAR login path. The password roasting and AIM digest helpers are checked against a
 * plain XOR and OpenSSL's MD5. Then an OscarConnection is fed server frames, and its sent frames,
 * log events and hand-over state are inspected. Network id 0 takes the ICQ path, with the roasted
 * password sent on channel 1. Id 2 takes the AIM path: a key request, then a digest answer in
 * family 0x17. Each connection test feeds the hello frame first, since the connection's login
 * frames are sent only in reply to it.
 */
#include "AIMLoginDigest.h"
#include "OscarConnection.h"
#include "PasswordRoast.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

namespace {

using namespace kavio::test;
namespace ofr = kavio::test::oscar;

// A channel-1 FLAP with sequence 0 and a 4-byte payload of 1. In
// BosSignOnCarriesTheCookieWithSequenceZero, the second feed of it prompts the sign-on on the new
// engine.
const std::string kHello = ofr::flap(1, 0, ofr::u32(1));

// Reference MD5 from OpenSSL's one-shot EVP_Digest. It returns the raw digest bytes, not hex, so
// it can be compared directly with aimLoginDigest and nested as the password digest.
std::string opensslMd5(const std::string& data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), out, &size, EVP_md5(), nullptr);
    return std::string(reinterpret_cast<const char*>(out), size);
}

// The TLVs of a list that starts at offset.
std::vector<ofr::Tlv> tlvsFrom(const std::string& payload, size_t offset) {
    auto list = ofr::parseTlvs(payload.substr(offset));
    EXPECT_TRUE(list.has_value());
    return list.value_or(std::vector<ofr::Tlv>{});
}

std::string valueOf(const std::vector<ofr::Tlv>& list, uint16_t type) {
    for (const auto& t : list) {
        if (t.type == type) {
            return t.value;
        }
    }
    return "<none>";
}

TEST(OscarLogin, RoastingUsesThePublicTable) {
    const std::string table = ofr::bytes("F3 26 81 C4 39 86 DB 92 71 A3 B9 E6 53 7A 95 7C");
    // The password is 19 bytes against a 16-byte table, so bytes 16 to 18 are XORed with table
    // bytes 0 to 2. The 40-byte buffer holds all of it.
    const std::string password = "abcdefghijklmnopqrs"; // longer than the table: it wraps
    TDes8 roasted = TFixedBuf8<40>(des(password));
    // roastPassword returns the roasted length, here the full 19.
    EXPECT_EQ(roastPassword(roasted), 19);
    std::string expected;
    for (size_t i = 0; i < password.size(); ++i) {
        expected += static_cast<char>(password[i] ^ table[i % 16]);
    }
    EXPECT_EQ(str(roasted), expected);
}

TEST(OscarLogin, AimDigestIsMd5OfKeyPasswordDigestAndClientText) {
    const struct {
        std::string key, password;
    } cases[] = {{"3141592653", "secret"}, {"", "pw"}, {std::string(50, 'k'), "x"}};
    for (const auto& c : cases) {
        const std::string expected =
            opensslMd5(c.key + opensslMd5(c.password) + "AOL Instant Messenger (SM)");
        EXPECT_EQ(str(aimLoginDigest(des(c.key), c.password)), expected) << c.key;
    }
    // A key too long for its buffer is left out.
    EXPECT_EQ(str(aimLoginDigest(des(std::string(51, 'k')), "x")),
              opensslMd5(opensslMd5("x") + "AOL Instant Messenger (SM)"));
}

TEST(OscarLogin, IcqLoginFrame) {
    const struct {
        std::string password;
        size_t payloadLength;
    } cases[] = {{"pass", 84}, {std::string(30, 'p'), 110}};
    for (const auto& c : cases) {
        OscarConnection conn(0, "123456", c.password);
        conn.feed(kHello);
        ASSERT_EQ(conn.engine.frames.size(), 1u);
        const auto flap = ofr::splitFlaps(conn.engine.frames[0]).at(0);
        EXPECT_EQ(flap.channel, 1);
        EXPECT_EQ(flap.payload.size(), c.payloadLength);
        // The payload opens with the same u32 of 1 as the hello, and the TLV list starts at offset
        // 4.
        EXPECT_EQ(flap.payload.substr(0, 4), ofr::u32(1));
        const auto list = tlvsFrom(flap.payload, 4);
        EXPECT_EQ(valueOf(list, 1), "123456");
        TDes8 roasted = TFixedBuf8<40>(des(c.password));
        roastPassword(roasted);
        // The whole password, however long, sized from itself.
        EXPECT_EQ(valueOf(list, 2), str(roasted));
        EXPECT_EQ(valueOf(list, 3), "ICQBasic");
        // Joining several TLVs into one hex string checks their values and their sizes at once.
        EXPECT_EQ(ofr::hex(valueOf(list, 0x16) + valueOf(list, 0x17) + valueOf(list, 0x18) +
                           valueOf(list, 0x19) + valueOf(list, 0x1A) + valueOf(list, 0x14)),
                  "01 0a 00 14 00 11 00 00 06 b7 00 00 00 00");
        EXPECT_EQ(valueOf(list, 0x0F) + valueOf(list, 0x0E), "enus");
        // Neither the password nor its roasted form reaches the log.
        for (const auto& e : conn.sink.events) {
            EXPECT_EQ(e.text.find(c.password), std::string::npos);
            EXPECT_EQ(e.text.find(str(roasted)), std::string::npos);
        }
    }
}

TEST(OscarLogin, AimLoginWithTheServersKey) {
    OscarConnection conn(2, "Some Body", "secret");
    conn.feed(kHello);
    ASSERT_EQ(conn.engine.frames.size(), 2u);
    EXPECT_EQ(ofr::hex(conn.engine.frames[0]), "2a 01 00 00 00 04 00 00 00 01");
    const std::string keyRequest = OscarConnection::payload(conn.engine, 1);
    // 22 bytes are the 10-byte SNAC header, the 4-byte TLV header and 8 trailing bytes. The other
    // 9 are "Some Body".
    EXPECT_EQ(keyRequest.size(), 22u + 9u);
    EXPECT_EQ(keyRequest.substr(10), ofr::tlv(1, "Some Body") + ofr::bytes("00 4B 00 00 00 5A 00 00"));

    // The server's key reply is a u16 length of 10 followed by the key itself.
    conn.feedSnac(0x17, 0x07, ofr::u16(10) + "9876543210");
    ASSERT_EQ(conn.engine.frames.size(), 3u);
    const std::string answer = OscarConnection::payload(conn.engine, 2);
    const auto snac = ofr::parseSnac(answer);
    EXPECT_EQ(snac->family, 0x17);
    EXPECT_EQ(snac->subtype, 0x02);
    EXPECT_EQ(snac->requestId, 0u);
    const std::string clientId = "AOL Instant Messenger, version 5.2.3277/WIN32";
    // The fixed 81 bytes are joined by the client id, the 9-byte name and the 16-byte MD5 digest.
    EXPECT_EQ(answer.size(), 81 + clientId.size() + 9 + 16);
    const auto list = tlvsFrom(answer, 10);
    EXPECT_EQ(valueOf(list, 1), "Some Body");
    EXPECT_EQ(valueOf(list, 0x25),
              opensslMd5("9876543210" + opensslMd5("secret") + "AOL Instant Messenger (SM)"));
    // TLV 0x4C must be present with an empty value, not absent.
    EXPECT_EQ(valueOf(list, 0x4C), "");
    EXPECT_EQ(valueOf(list, 3), clientId);
    EXPECT_EQ(valueOf(list, 0x4A), ofr::u8(1));
    EXPECT_EQ(ofr::hex(valueOf(list, 0x16) + valueOf(list, 0x1A) + valueOf(list, 0x14)),
              "01 09 0c cd 00 00 00 e5");

    // A key that the packet does not hold gives the digest over an empty key.
    conn.feedSnac(0x17, 0x07, ofr::u16(40) + "short");
    // Frame 3 answers the key reply that claims 40 bytes but holds only 5.
    const auto again = tlvsFrom(OscarConnection::payload(conn.engine, 3), 10);
    EXPECT_EQ(valueOf(again, 0x25), opensslMd5(opensslMd5("secret") + "AOL Instant Messenger (SM)"));
}

TEST(OscarLogin, LoginReply) {
    const std::string cookie(256, '\xC5');
    const std::string name = ofr::tlv(1, "123456");
    const std::string address = ofr::tlv(5, "192.0.2.7:5190");
    const std::string cookieTlv = ofr::tlv(6, cookie);
    const char* noAddress = "CAIMReader::analyzeAuthResult()=#2  ";
    const struct {
        const char* what;
        std::string tlvs;
        // Cases that succeed expect the default cookie unless they give their own.
        const char* failure; // null: the hand-over happens
        std::string cookie = std::string(256, '\xC5');
    } cases[] = {
        {"usual order", name + address + cookieTlv, nullptr},
        {"any order", cookieTlv + ofr::tlv(0x8E, "x") + address + name, nullptr},
        {"more after the cookie", name + address + cookieTlv + ofr::tlv(0x54, "http://x"), nullptr},
        {"short cookie", name + address + ofr::tlv(6, "abc"), nullptr, "abc"},
        {"no screen name", address + cookieTlv, "CAIMReader::analyzeAuthResult()=#3  "},
        {"error code", name + ofr::tlv(8, ofr::u16(5)) + ofr::tlv(4, "http://err"), noAddress},
        {"no port", name + ofr::tlv(5, "192.0.2.7") + cookieTlv, noAddress},
        {"no host", name + ofr::tlv(5, ":5190") + cookieTlv, noAddress},
        {"port not a number", name + ofr::tlv(5, "192.0.2.7:51x0") + cookieTlv, noAddress},
        {"port out of range", name + ofr::tlv(5, "192.0.2.7:70000") + cookieTlv, noAddress},
        {"port 0", name + ofr::tlv(5, "192.0.2.7:0") + cookieTlv, noAddress},
        {"no cookie", name + address,
         "CAIMReader::analyzeAuthResult()= Cookie not found. Need close connection. "},
        {"empty cookie", name + address + ofr::tlv(6, ""),
         "CAIMReader::analyzeAuthResult()= Cookie not found. Need close connection. "},
        {"cookie past the packet", name + address + ofr::u16(6) + ofr::u16(256) + "abc",
         "CAIMReader::analyzeAuthResult()= Cookie not found. Need close connection. "},
    };
    for (const auto& c : cases) {
        // Each case runs on both networks. ICQ gets the reply as a channel-4 FLAP, AIM as SNAC
        // 0x17/0x03.
        for (int networkId : {0, 2}) {
            OscarConnection conn(networkId);
            conn.feed(kHello);
            // The engine is marked connected so the test can tell that success drops it and
            // failure leaves it.
            conn.engine.connected = true;
            // Frames sent in answer to the hello are counted here, so only frames caused by the
            // reply are compared.
            const size_t sentBefore = conn.engine.frames.size();
            if (networkId == 0) {
                conn.feed(ofr::flap(4, 1, c.tlvs));
            } else {
                conn.feedSnac(0x17, 0x03, c.tlvs);
            }
            const std::string what = std::string(c.what) + " on " + std::to_string(networkId);
            EXPECT_TRUE(conn.sink.logged(" CAIMReader::analyzeAuthResult()")) << what;
            // On failure the reply is logged, AuthorizationFailed is the last event and reason 3
            // is reported. No engine is made and no frame is sent.
            if (c.failure) {
                EXPECT_TRUE(conn.sink.logged(c.failure)) << what;
                EXPECT_EQ(conn.sink.types().back(), TrelinkEvent::AuthorizationFailed) << what;
                EXPECT_EQ(conn.network.reasons, std::vector<int>{3}) << what;
                EXPECT_EQ(conn.factory.made, 0) << what;
                EXPECT_TRUE(conn.engine.connected) << what;
                EXPECT_EQ(conn.engine.frames.size(), sentBefore) << what;
                continue;
            }
            EXPECT_TRUE(conn.sink.texts(TrelinkEvent::AuthorizationFailed).empty()) << what;
            EXPECT_TRUE(conn.network.reasons.empty()) << what;
            EXPECT_TRUE(conn.sink.logged("BOS Server connection info: 192.0.2.7:5190")) << what;
            EXPECT_TRUE(conn.sink.logged("CAIMReader::analyzeAuthResult()#1111 ")) << what;
            // A 3-byte cookie is kept as given. A TLV that claims 256 bytes but holds 3 counts as
            // no cookie.
            EXPECT_EQ(str(conn.writer.getCookie()), c.cookie) << what;
            // The login connection is closed on channel 4 and dropped.
            ASSERT_EQ(conn.engine.frames.size(), sentBefore + 1) << what;
            EXPECT_EQ(ofr::splitFlaps(conn.engine.frames.back()).at(0).channel, 4) << what;
            EXPECT_FALSE(conn.engine.connected) << what;
            ASSERT_EQ(conn.factory.made, 1) << what;
            EXPECT_EQ(conn.factory.last->host, "192.0.2.7") << what;
            EXPECT_EQ(conn.factory.last->port, 5190) << what;
            EXPECT_TRUE(conn.factory.last->connected) << what;
            // Both the network and the reader must hold the engine that the factory made for the
            // BOS address.
            EXPECT_EQ(conn.network.bosEngine, conn.factory.last) << what;
            EXPECT_EQ(conn.reader.getBosEngine(), conn.factory.last) << what;
        }
    }
}

TEST(OscarLogin, BosSignOnCarriesTheCookieWithSequenceZero) {
    OscarConnection conn(0);
    conn.feed(kHello);
    conn.feed(ofr::flap(4, 1, ofr::tlv(1, "123456") + ofr::tlv(5, "192.0.2.7:5190") + ofr::tlv(6, "COOKIE")));
    ASSERT_NE(conn.factory.last, nullptr);
    // Reports the BOS connection as up. The following hello is then answered on the new engine,
    // not the login one.
    conn.reader.MeConnected();
    conn.feed(kHello);
    EXPECT_EQ(conn.sink.texts(TrelinkEvent::TransportConnected).size(), 1u);
    ASSERT_EQ(conn.factory.last->frames.size(), 1u);
    // The sign-on is a single frame with sequence 0 that carries the cookie from the login reply
    // unchanged.
    EXPECT_EQ(conn.factory.last->frames[0], ofr::flap(1, 0, ofr::u32(1) + ofr::tlv(6, "COOKIE")));
}

TEST(OscarLogin, HandshakeRequests) {
    const struct {
        int networkId;
        uint16_t family, subtype;
        std::vector<std::string> sent; // family/subtype, then the payload of the first in hex
        std::string firstBody;
    } cases[] = {
        {0,
         0x01,
         0x03,
         {"1/17"},
         "00 01 00 03 00 13 00 04 00 02 00 01 00 03 00 01 00 15 00 01 00 04 00 01 00 09 00 01"},
        {2,
         0x01,
         0x03,
         {"1/17"},
         "00 01 00 03 00 13 00 03 00 02 00 01 00 03 00 01 00 04 00 01 00 06 00 01 00 08 00 01 00 09 00 01 "
         "00 0a 00 01 00 0b 00 01 00 0b 00 01"},
        {0, 0x01, 0x02, {"1/20"}, "00 10 d4 1d 8c d9 8f 00 b2 04 e9 80 09 98 ec f8 42 7e"},
        {0, 0x01, 0x13, {"1/6"}, ""},
        {0,
         0x01,
         0x07,
         {"1/8", "1/e", "13/2", "13/5", "2/2", "3/2", "4/4", "9/2"},
         "00 01 00 02 00 03 00 04 00 05"},
    };
    for (const auto& c : cases) {
        OscarConnection conn(c.networkId);
        // Each case feeds one server SNAC with no body and compares every request sent in reply.
        conn.feedSnac(c.family, c.subtype);
        // snacNames lists each sent frame as "family/subtype" in hex, in the order sent.
        EXPECT_EQ(OscarConnection::snacNames(conn.engine), c.sent) << c.family << "/" << c.subtype;
        ASSERT_FALSE(conn.engine.frames.empty());
        EXPECT_EQ(ofr::hex(OscarConnection::payload(conn.engine, 0).substr(10)), c.firstBody);
    }
    OscarConnection conn(0);
    conn.feedSnac(0x01, 0x07);
    // Frame 3 is the fourth request sent after 1/7, 13/5 in the list above. It is checked for its
    // request id and body.
    const auto check = ofr::parseSnac(OscarConnection::payload(conn.engine, 3));
    EXPECT_EQ(check->requestId, 0x10005u);
    EXPECT_EQ(ofr::hex(check->body), "3d fc 53 81 00 88");
}

} // namespace
