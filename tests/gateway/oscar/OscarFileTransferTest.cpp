// Gateway file transfer through the OSCAR reader and writer: the peer gateway's messages arrive
// as FLAP frames of the test's own encoder, and what the writer sends back is read the same way.
#include "FileRoute.h"
#include "FileTransferFixture.h"
#include "IM2IMFTFrames.h"
#include "IM2IMFTServer.h"
#include "OscarConnection.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace {

using namespace kavio::test;
namespace ofr = kavio::test::oscar;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Builds the part before the TLVs: an 8-byte cookie, the u16 channel, the sender's length as one
// byte then the sender, and two zero u16 fields.
std::string head(uint16_t channel, const std::string& sender) {
    return ofr::bytes("11 22 33 44 55 66 77 88") + ofr::u16(channel) +
           ofr::u8(static_cast<uint8_t>(sender.size())) + sender + ofr::u16(0) + ofr::u16(0);
}

// Wraps the text in TLV 2. The length field counts the text plus the 4 bytes of the zero u32 that
// precedes it.
std::string channel1(const std::string& text) {
    return ofr::tlv(2, ofr::bytes("05 01") + ofr::u16(1) + ofr::u8(1) + ofr::bytes("01 01") +
                           ofr::u16(static_cast<uint16_t>(text.size() + 4)) + ofr::u32(0) + text);
}

// Wraps the text in TLV 5 with an inner TLV 0x2711. Inside, the text's little-endian length counts
// one extra byte for the terminating zero.
std::string channel2(const std::string& text) {
    const std::string ext = ofr::u16le(27) + std::string(27, '\0') + ofr::u16le(14) + ofr::u16le(1) +
                            std::string(12, '\0') + ofr::u8(1) + ofr::u8(0) + ofr::u16le(0) + ofr::u16le(1) +
                            ofr::u16le(static_cast<uint16_t>(text.size() + 1)) + text + std::string(1, '\0');
    return ofr::tlv(5, ofr::u16(0) + std::string(8, 'c') + std::string(16, 'k') +
                           ofr::tlv(0x0A, ofr::u16(1)) + ofr::tlv(0x0F, "") + ofr::tlv(0x2711, ext));
}

// Wraps the text in TLV 5. The sender 1001 goes first as a little-endian u32, and the length again
// counts the trailing zero.
std::string channel4(const std::string& text) {
    return ofr::tlv(5, ofr::u32le(1001) + ofr::u8(1) + ofr::u8(0) +
                           ofr::u16le(static_cast<uint16_t>(text.size() + 1)) + text + std::string(1, '\0'));
}

// The text of a channel-1 message the writer sent, read by the layout of the protocol.
std::string sentText(const std::string& frame) {
    // The SNAC header is skipped (10 bytes). Then come the cookie and channel (8 + 2), then the
    // name with its one-byte length. The text follows 16 bytes into the first TLV's value.
    const auto flaps = ofr::splitFlaps(frame);
    const std::string body = flaps.at(0).payload.substr(10);
    size_t at = 8 + 2;
    at += 1 + static_cast<uint8_t>(body[at]);
    const auto tlvs = ofr::parseTlvs(body.substr(at));
    const std::string& message = tlvs->at(0).value;
    return message.substr(8 + 8);
}

class OscarFileTransfer : public FileTransferTest {
protected:
    // The server must know the receive folder and be known to the reader before any frame arrives,
    // because fromPeer feeds frames straight into the reader.
    OscarFileTransfer() {
        server.setReceiveFolder(dir.path().string());
        conn.reader.setFileTransferServer(&server);
    }
    void fromPeer(uint16_t channel, const std::string& tlvs) {
        conn.feedSnac(0x04, 0x07, head(channel, "1001") + tlvs);
    }
    std::vector<TrelinkEvent> offers() const {
        std::vector<TrelinkEvent> out;
        for (auto t : conn.sink.types()) {
            if (t == TrelinkEvent::IncomingFileReceived || t == TrelinkEvent::MessageReceived) {
                out.push_back(t);
            }
        }
        return out;
    }

    // conn is declared before server, so it is constructed first and its writer and sink exist
    // when server takes them.
    OscarConnection conn{0};
    CIM2IMFTServer server{2048, &conn.writer, 0, conn.sink};
};

// Three offers arrive on channels 1, 2 and 4 with transfer ids 1, 2 and 3. Each raises
// IncomingFileReceived and sends no text message to the sink. The server then holds a receiver for
// every id.
TEST_F(OscarFileTransfer, AnOfferOnAnyChannelReachesTheServerAndNeverTheHost) {
    fromPeer(1, channel1(ft::request(1, "", "one", 1)));
    fromPeer(2, channel2(ft::request(2, "", "two", 1)));
    fromPeer(4, channel4(ft::request(3, "", "four", 1)));
    EXPECT_THAT(offers(), ElementsAre(TrelinkEvent::IncomingFileReceived, TrelinkEvent::IncomingFileReceived,
                                      TrelinkEvent::IncomingFileReceived));
    EXPECT_THAT(conn.sink.messages, IsEmpty());
    for (int fd : {1, 2, 3}) {
        EXPECT_NE(server.findReceiver("1001", fd), nullptr) << fd;
    }
}

TEST_F(OscarFileTransfer, AcceptedPartsOfFullSizeAreWrittenAndAnswered) {
    // 2048 + 500 bytes make two parts. The first is sent before the accept and must not create the
    // file.
    const std::string data = pattern(2048 + 500);
    const std::string file = dir.file("77");
    fromPeer(1, channel1(ft::request(77, "", "f.bin", static_cast<uint32_t>(data.size()))));
    fromPeer(1, channel1(ft::part(77, 0, 2, data.substr(0, 2048))));
    EXPECT_FALSE(std::filesystem::exists(file));

    const size_t before = conn.engine.frames.size();
    // Accepting makes the writer send exactly one frame, the answer for transfer 77.
    server.acceptFile(transfer("1001", 77));
    ASSERT_EQ(conn.engine.frames.size(), before + 1);
    EXPECT_EQ(sentText(conn.engine.frames.back()), ft::answer(77, 1));

    // The first part is sent again after the accept. The reply to it is a compensation message,
    // not another answer.
    fromPeer(1, channel1(ft::part(77, 0, 2, data.substr(0, 2048))));
    EXPECT_EQ(sentText(conn.engine.frames.back()), ft::compensation(77));
    // The last part completes the file without sending any frame, so the count stays at before +
    // 2.
    fromPeer(1, channel1(ft::part(77, 1, 2, data.substr(2048))));
    EXPECT_EQ(conn.engine.frames.size(), before + 2);
    EXPECT_EQ(readFile(file).size(), data.size());
    EXPECT_TRUE(readFile(file) == data);
    EXPECT_THAT(conn.sink.types(), testing::Contains(TrelinkEvent::FileReceivingSucceeded));
}

// An own-kind contact gets Gateway whether or not it is stored. Any other contact gets Direct only
// with a cookie, an address and a port other than -1. Lacking any of them it gets None.
TEST(FileRoute, TheContactsKindAndDirectDataChooseTheWay) {
    CContactElement full(0);
    full.setDirectCookie(des("\x01\x02\x03\x04"));
    full.setExternalIp("10.0.0.5");
    full.setDirectPort(6000);
    CContactElement noPort = full;
    noPort.setDirectPort(-1);
    CContactElement noCookie = full;
    noCookie.setDirectCookie(des(""));
    CContactElement noAddress = full;
    noAddress.setExternalIp("");
    const struct {
        const char* what;
        bool ownKind;
        const CContactElement* stored;
        FileRoute route;
    } cases[] = {
        {"own kind with direct data", true, &full, FileRoute::Gateway},
        {"own kind, not stored", true, nullptr, FileRoute::Gateway},
        {"direct data complete", false, &full, FileRoute::Direct},
        {"port -1", false, &noPort, FileRoute::None},
        {"no cookie", false, &noCookie, FileRoute::None},
        {"no address", false, &noAddress, FileRoute::None},
        {"not stored", false, nullptr, FileRoute::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chooseFileRoute(c.ownKind, c.stored), c.route) << c.what;
    }
    // A 49-character address gives an empty direct address. The 8-character one is returned as
    // set.
    CContactElement longAddress = full;
    longAddress.setExternalIp(std::string(49, '1'));
    EXPECT_EQ(directAddressOf(longAddress), "");
    EXPECT_EQ(directAddressOf(full), "10.0.0.5");
}

} // namespace
