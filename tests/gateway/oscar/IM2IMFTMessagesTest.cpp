/*
 * Checks the builders of the gateway's file-transfer messages byte for byte against frames from
 * the ft helpers. Comparisons go through hex, so a failure shows where the bytes part. A table
 * runs each builder into a fixed buffer, and a second test shows that a build which does not fit
 * fails and leaves the buffer empty. The later tests give an OscarConnection's writer fixed random
 * draws and compare the SNAC it hands its engine: first for an ft message carried as text, then
 * for a file offer. The last one checks how a server error names a request.
 */
#include "IM2IMFTMessages.h"
#include "AIMMessageProofs.h"
#include "IM2IMFTFrames.h"
#include "OscarConnection.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kavio::test;

// Sets only the fields the builders read; the answer text defaults to empty, which the rejection
// case relies on.
CFileTransferElement element(int fd, const std::string& path, const std::string& name, int size,
                             const std::string& answer = "") {
    CFileTransferElement e(0);
    e.setFD(fd);
    e.setFilePath(des(path));
    e.setFileName(des(name));
    e.setFileSize(size);
    e.setAnswerName(des(answer));
    return e;
}

TEST(IM2IMFTMessages, EachTypeLaysOutItsFields) {
    const CFileTransferElement e = element(0x01020304, "C:\\in", "a.txt", 70000, "ok");
    const CFileTransferElement blank = element(7, "", "", 0);
    // 2048 bytes, the part size the server tests use, so "full part" carries a complete part.
    const std::string data(2048, 'd');
    const struct {
        const char* what;
        std::function<bool(TDes8&)> build;
        std::string expected;
    } cases[] = {
        {"request", [&](TDes8& o) { return buildFTAcceptionRequest(e, o); },
         ft::request(0x01020304, "C:\\in", "a.txt", 70000)},
        {"request with empty texts", [&](TDes8& o) { return buildFTAcceptionRequest(blank, o); },
         ft::request(7, "", "", 0)},
        {"accepted", [&](TDes8& o) { return buildFTAcceptionAnswer(e, 1, o); },
         ft::answer(0x01020304, 1, "ok")},
        {"rejected", [&](TDes8& o) { return buildFTAcceptionAnswer(blank, 2, o); }, ft::answer(7, 2)},
        {"part", [&](TDes8& o) { return buildFTFilePart(e, des("xyz"), 9, 4, o); },
         ft::part(0x01020304, 4, 9, "xyz")},
        {"empty part", [&](TDes8& o) { return buildFTFilePart(blank, des(""), 1, 0, o); },
         ft::part(7, 0, 1, "")},
        {"full part", [&](TDes8& o) { return buildFTFilePart(blank, des(data), 2, 1, o); },
         ft::part(7, 1, 2, data)},
        {"result", [&](TDes8& o) { return buildFTReceivingResult(e, 1, o); }, ft::result(0x01020304, 1)},
        {"compensation", [&](TDes8& o) { return buildFTCompensationMessage(e, o); },
         ft::compensation(0x01020304)},
    };
    // A new 3000-byte buffer for each case, with room for the 2085-byte full part.
    for (const auto& c : cases) {
        TFixedBuf8<3000> out;
        ASSERT_TRUE(c.build(out)) << c.what;
        EXPECT_EQ(oscar::hex(str(out)), oscar::hex(c.expected)) << c.what;
    }
    // Sizes with empty texts: a compensation is 25 bytes, a result 29 and a request 39. A part is
    // 37 bytes plus its data, so 37 + 2048 = 2085.
    EXPECT_EQ(ft::compensation(1).size(), 25u);
    EXPECT_EQ(ft::result(1, 1).size(), 29u);
    EXPECT_EQ(ft::request(1, "", "", 0).size(), 39u);
    EXPECT_EQ(ft::part(1, 0, 1, data).size(), 2085u);
}

TEST(IM2IMFTMessages, AMessageThatDoesNotFitIsNotBuilt) {
    // 39 + 100 + 62 bytes: one more than the 200 the request buffer holds.
    const CFileTransferElement e = element(1, std::string(100, 'p'), std::string(62, 'n'), 1);
    TFixedBuf8<200> out;
    // The buffer is filled first, so a zero length after the failed build shows it was emptied,
    // not just left alone.
    out.Copy(des("left over"));
    EXPECT_FALSE(buildFTAcceptionRequest(e, out));
    EXPECT_EQ(out.Length(), 0);
    // One byte shorter: 39 + 100 + 61 = 200 exactly, so a message that fills the buffer to its
    // last byte is still built.
    const CFileTransferElement fits = element(1, std::string(100, 'p'), std::string(61, 'n'), 1);
    EXPECT_TRUE(buildFTAcceptionRequest(fits, out));
    EXPECT_EQ(out.Length(), 200);
}

TEST(IM2IMFTMessages, TheWriterCarriesAMessageAsAChannel1Text) {
    OscarConnection conn(0);
    // With every draw 0x12345678, the expected body starts with 0x00005678 twice.
    conn.writer.setRandomSource([] { return 0x12345678u; });
    CContactElement peer(0);
    peer.setContactId("424242");
    const std::string message = ft::part(9, 0, 1, std::string(2048, '\xAB'));
    conn.writer.sendIM2IMFTMessage(peer, des(message));
    ASSERT_EQ(conn.engine.frames.size(), 1u);
    // The expected body has the cookie words, channel 1, the id with its length 6, and then TLV 2.
    // TLV 2 is the message plus 16 bytes: 10 fixed bytes, a 2-byte length, four zero bytes and the
    // message. It ends with an empty TLV 6. For the 2085-byte part, the two lengths come to 2101
    // and 2089.
    const std::string body = oscar::u32(0x5678) + oscar::u32(0x5678) + oscar::u16(1) + oscar::u8(6) +
                             "424242" + oscar::u16(2) +
                             oscar::u16(static_cast<uint16_t>(message.size() + 16)) +
                             oscar::bytes("05 01 00 04 01 02 01 01 01 01") +
                             oscar::u16(static_cast<uint16_t>(message.size() + 4)) + oscar::u32(0) + message +
                             oscar::bytes("00 06 00 00");
    // Family 4, subtype 6, request id 1.
    EXPECT_EQ(OscarConnection::payload(conn.engine, 0), oscar::snac(4, 6, 1, body));
    EXPECT_TRUE(conn.sink.logged("CAIMWriter::sendIM2IMFTMessage()# "));
}

} // namespace

namespace {

TEST(AIMWriterFileRequest, OffersAFileThroughTheServerAsAChannel2Request) {
    OscarConnection conn(0);
    // Starts one below, so the first two draws are 0x01020301 and 0x01020302, the two halves of
    // the cookie.
    uint32_t draw = 0x01020300;
    conn.writer.setRandomSource([&] { return ++draw; });
    // Set to 41 while the SNAC below carries 42: the writer takes the next id for the offer.
    conn.writer.setRequestId(41);
    CFileTransferElement e = element(1, "C:\\d", "x.bin", 0x12345, "");
    CContactElement peer(0);
    peer.setContactId("1001");
    e.setContact(peer);
    conn.writer.sendFileRequest(e);
    ASSERT_EQ(conn.engine.frames.size(), 1u);
    const std::string cookie = oscar::u32(0x01020301) + oscar::u32(0x01020302);
    // The path "C:\\d" and the name "x.bin" carry little-endian lengths of 4 and 5, and the size
    // 0x12345 is little-endian too.
    const std::string extended = oscar::u16le(0x1B) + oscar::u16le(9) + std::string(16, '\0') +
                                 oscar::u16(0) + oscar::u32le(3) + oscar::u8(4) + oscar::u16(1) +
                                 oscar::u16le(0x0E) + oscar::u16(1) + std::string(12, '\0') + oscar::u8(3) +
                                 oscar::u8(0) + oscar::bytes("01 00 01 00") + oscar::u16le(4) + "C:\\d" +
                                 oscar::u32(0) + oscar::u16le(5) + "x.bin" + oscar::u32le(0x12345) +
                                 oscar::bytes("1D E0 00 00 00 03 00 00");
    // The two texts plus 71 fixed bytes; a change in the layout above changes this total.
    ASSERT_EQ(extended.size(), 4u + 5u + 71u);
    // After the type 0 and the same cookie come 16 fixed capability bytes, then the TLVs, with the
    // extended data last under 0x2711.
    const std::string rendezvous =
        oscar::u16(0) + cookie + oscar::bytes("09 46 13 49 4C 7F 11 D1 82 22 44 45 53 54 00 00") +
        oscar::tlv(0x0A, oscar::u16(1)) + oscar::tlv(0x0F, "") + oscar::tlv(3, oscar::u32(0)) +
        oscar::tlv(5, oscar::u16(0)) + oscar::tlv(0x2711, extended);
    const std::string body = cookie + oscar::u16(2) + oscar::u8(4) + "1001" + oscar::tlv(5, rendezvous);
    EXPECT_EQ(oscar::hex(OscarConnection::payload(conn.engine, 0)), oscar::hex(oscar::snac(4, 6, 42, body)));
    // One offer moves the channel 2 sequence to 1.
    EXPECT_EQ(conn.writer.getType2Sequence(), 1);
}

// The server's error (4/01) names a request by its id: one that answers the file request leaves
// the text written before it awaiting its proof, while one naming the text's piece fails it.
TEST(AIMWriterFileRequest, AnErrorNamingTheFileRequestFailsNoText) {
    OscarConnection conn(0);
    CAIMMessageProofs proofs([](const CMessageElement&) { return true; });
    CContactElement peer(0);
    peer.setContactId("1001");
    CMessageElement text(peer, "see the file");
    const auto pieces = conn.writer.sendMessage(text);
    ASSERT_TRUE(pieces.has_value());
    ASSERT_EQ(pieces->size(), 1u);
    // Kept so the file request's own id can be compared with it.
    const uint32_t textId = pieces->front().requestId;
    proofs.written(text, *pieces, 0x7E000001);

    CFileTransferElement file = element(1, "C:\\d", "x.bin", 10);
    file.setContact(peer);
    conn.writer.sendFileRequest(file);
    ASSERT_EQ(conn.engine.frames.size(), 2u);
    const auto request = oscar::parseSnac(OscarConnection::payload(conn.engine, 1));
    ASSERT_TRUE(request.has_value());
    // The two ids differ, so an error naming one of them can leave the other alone.
    EXPECT_NE(request->requestId, textId);
    // The file request's id matches no written text, so refused() finds nothing for it.
    EXPECT_FALSE(proofs.refused(request->requestId).has_value());
    EXPECT_TRUE(proofs.refused(textId).has_value()) << "the text still awaited its proof";
}

} // namespace
