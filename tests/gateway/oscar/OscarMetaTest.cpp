/*
 * Checks how the reader handles family 0x15 meta replies and what the writer sends for meta
 * requests. The helpers build reply bodies byte by byte. metaReply puts a record inside TLV 1,
 * behind a little-endian length; the record holds the owner number 123456, a little-endian record
 * type and sequence 2. offlineMessage and field fill in that record's data. Each test feeds SNACs
 * into an OscarConnection, then reads the sink's messages and logs and the frames the engine
 * captured.
 */
#include "OscarConnection.h"
#include "UserInfoElement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace kavio::test;
namespace ofr = kavio::test::oscar;

// The length counts the whole record: for record type 0x42 with one data byte it is 4 + 2 + 2 + 1
// = 9.
std::string metaReply(uint16_t recordType, const std::string& data) {
    const std::string record = ofr::u32le(123456) + ofr::u16le(recordType) + ofr::u16(2) + data;
    return ofr::tlv(1, ofr::u16le(static_cast<uint16_t>(record.size())) + record);
}

std::string offlineMessage(uint32_t sender, const std::string& text, int declared = -1) {
    // A negative declared length means the text plus its terminator, so "short" would declare 6.
    // Any other value is written as given, which lets a test declare more than the packet holds.
    const uint16_t length = static_cast<uint16_t>(declared < 0 ? text.size() + 1 : declared);
    // After the sender come a little-endian 2026 and six fixed bytes, then the declared length and
    // the text with its terminator.
    return metaReply(0x41, ofr::u32le(sender) + ofr::u16le(2026) + ofr::bytes("0C 0E 06 00 01 00") +
                               ofr::u16le(length) + text + std::string(1, '\0'));
}

// The length counts the terminator: "First" is written as 6 followed by six bytes.
std::string field(const std::string& text) {
    return ofr::u16le(static_cast<uint16_t>(text.size() + 1)) + text + std::string(1, '\0');
}

// How many times name occurs in names.
size_t count(const std::vector<std::string>& names, const std::string& name) {
    return static_cast<size_t>(std::count(names.begin(), names.end(), name));
}

TEST(OscarMeta, OfflineMessagesAreAskedForDeliveredAndDeletedOnce) {
    OscarConnection conn(0);
    // The list ends, and the server sends two more replies: one request all the same.
    for (uint32_t time : {1u, 1u, 1u}) {
        // Each body is version 0, item count 0 and a nonzero time, which marks the list's end, so
        // the list ends three times here.
        conn.feedSnac(0x13, 0x06, ofr::u8(0) + ofr::u16(0) + ofr::u32(time));
    }
    for (const auto& [sender, text] :
         std::vector<std::pair<uint32_t, std::string>>{{12345678, " <html><b>first</b> &amp; more"},
                                                       {2002, "1<2 & 3>2 &amp;"},
                                                       {7, "refused"},
                                                       {3003, "<b>third</b>"}}) {
        // The message from 7 is not among those delivered below, and the test expects the error
        // log line for it.
        conn.feedSnac(0x15, 0x03, offlineMessage(sender, text));
    }
    // Record type 0x42 ends the offline messages; it is what brings the second 15/2 request, the
    // deletion.
    conn.feedSnac(0x15, 0x03, metaReply(0x42, ofr::u8(0)));

    std::vector<std::string> delivered;
    for (const auto& m : conn.sink.messages) {
        delivered.push_back(m.getContact().getContactId() + ": " + m.getText());
    }
    // The first text, marked by its leading " <html>", loses its tags and its &amp; is decoded.
    // The other texts are kept as sent, and each gets the "Offline Msg:" prefix.
    EXPECT_EQ(delivered, (std::vector<std::string>{"12345678: Offline Msg:first & more",
                                                   "2002: Offline Msg:1<2 & 3>2 &amp;",
                                                   "3003: Offline Msg:<b>third</b>"}));
    EXPECT_TRUE(conn.sink.logged(" CAIMReader::analyze0x15()=error in case 0x4100(received offline msg)"));
    // The size is in hex: the first text has 30 characters, and its terminator makes 31, or 0x1f.
    EXPECT_TRUE(conn.sink.logged("Offline msg received from:12345678; Size:1f \n Msg Body:"));

    const auto names = OscarConnection::snacNames(conn.engine);
    // One request to fetch the offline messages and one to delete them, however many list ends
    // arrived.
    EXPECT_EQ(count(names, "15/2"), 2u);
    std::vector<std::string> meta;
    for (size_t i = 0; i < conn.engine.frames.size(); ++i) {
        const auto flap = ofr::splitFlaps(conn.engine.frames[i]).at(0);
        const auto snac = ofr::parseSnac(flap.payload);
        // The first 12 bytes are TLV 1 of length 10 and an inner little-endian length of 8 (owner
        // 4, type 2, sequence 2). They end with the owner 123456 and the request type: 0x3C for
        // the first request, 0x3E for the second.
        if (snac && snac->family == 0x15) {
            // Request id, then the record with the sequence the frame carries.
            EXPECT_EQ(snac->body.substr(0, 12), ofr::u16(1) + ofr::u16(10) + ofr::u16le(8) +
                                                    ofr::u32le(123456) +
                                                    ofr::u16le(snac->requestId == 0x00020001 ? 0x3C : 0x3E));
            EXPECT_EQ(snac->body.substr(12), ofr::u16(flap.sequence));
            meta.push_back(std::to_string(snac->requestId));
        }
    }
    // The request ids 0x00020001 and 0x00020002, written in decimal.
    EXPECT_EQ(meta, (std::vector<std::string>{"131073", "131074"}));
}

TEST(OscarMeta, OfflineRequestOnlyForNumericIcqAccounts) {
    // Only network 0 with a non-empty login made of digits alone gets the offline request.
    const struct {
        int networkId;
        const char* login;
        size_t requests;
    } cases[] = {{0, "123456", 1}, {0, "12a456", 0}, {0, "", 0}, {2, "123456", 0}, {2, "somebody", 0}};
    for (const auto& c : cases) {
        OscarConnection conn(c.networkId, c.login);
        // One reply with a nonzero time ends the list, which is when the request would be sent.
        conn.feedSnac(0x13, 0x06, ofr::u8(0) + ofr::u16(0) + ofr::u32(1));
        EXPECT_EQ(count(OscarConnection::snacNames(conn.engine), "15/2"), c.requests)
            << c.networkId << c.login;
    }
}

TEST(OscarMeta, OfflineTextsThatArriveBroken) {
    OscarConnection conn(0);
    // Declares 400 bytes where only six follow, so this message is dropped and the drop is logged.
    conn.feedSnac(0x15, 0x03, offlineMessage(2002, "short", 400));
    conn.feedSnac(0x15, 0x03, offlineMessage(2002, std::string(1600, 'z'), 1600));
    // Only the long text arrives: 12 prefix characters plus 1488 'z' make 1500 characters.
    ASSERT_EQ(conn.sink.messages.size(), 1u);
    // A text too long for the message is cut, not lost.
    EXPECT_EQ(conn.sink.messages[0].getText(), "Offline Msg:" + std::string(1488, 'z'));
    EXPECT_TRUE(
        conn.sink.logged(" CAIMReader::analyze0x15()= offline message text runs past the packet, dropped "));
}

TEST(OscarMeta, SearchRepliesAndRequests) {
    OscarConnection conn(0);
    // A little-endian 0x01A4, a byte 0x0A, a little-endian 60 and the number 7654321, then four
    // length-prefixed fields with a 30-character nick, then trailing bytes.
    const std::string hit = ofr::u16le(0x01A4) + ofr::u8(0x0A) + ofr::u16le(60) + ofr::u32le(7654321) +
                            field(std::string(30, 'n')) + field("First") + field("Last") + field("a@b.c") +
                            ofr::u8(0) + ofr::u16le(1) + ofr::u8(2) + ofr::u16le(33);
    conn.feedSnac(0x15, 0x03, metaReply(0x07DA, hit));
    // A reply with 0x01AE and 0x32 in place of a hit gives the "No users found" log.
    conn.feedSnac(0x15, 0x03, metaReply(0x07DA, ofr::u16le(0x01AE) + ofr::u8(0x32)));
    // The first 40 bytes end inside the nick field, which runs from byte 9 to byte 42, so the
    // reply is dropped with the log checked below.
    conn.feedSnac(0x15, 0x03, metaReply(0x07DA, hit.substr(0, 40)));
    ASSERT_EQ(conn.sink.texts(TrelinkEvent::UserFound), std::vector<std::string>{"7654321"});
    const CContactElement& found = conn.sink.contacts.back();
    // The 30-character nick is reported cut to 20.
    EXPECT_EQ(found.getNick(), std::string(20, 'n'));
    EXPECT_EQ(found.getEventType(), TrelinkEvent::UserFound);
    EXPECT_TRUE(conn.sink.logged("No users found\non your request "));
    EXPECT_TRUE(conn.sink.logged(" CAIMReader::analyze0x15()= search reply runs past the packet, dropped "));

    CContactElement byNick(0);
    byNick.setNick("neo");
    conn.writer.searchByNick(byNick);
    // Request id 2 and TLV 1 of 22 bytes, holding inner length 20, the owner, type 0x07D0 and
    // fixed words. These end in a 6-byte block: the nick's length 4, then "neo" and its
    // terminator.
    EXPECT_EQ(OscarConnection::payload(conn.engine, 0),
              ofr::snac(0x15, 2, 2,
                        ofr::u16(1) + ofr::u16(22) + ofr::u16le(20) + ofr::u32le(123456) +
                            ofr::u16le(0x07D0) + ofr::bytes("55 55") + ofr::u16le(0x055F) +
                            ofr::u16le(0x0154) + ofr::u16le(6) + ofr::u16le(4) + "neo" + ofr::u8(0)));
    CUserInfoElement byMail;
    byMail.setEmail("a@b.c");
    conn.writer.searchByEmail(byMail);
    const std::string mail = OscarConnection::payload(conn.engine, 1);
    EXPECT_EQ(ofr::hex(mail.substr(22, 10)), "44 44 73 05 5e 01 08 00 06 00");
    // A nick too long for the request's byte-wide lengths is refused.
    byNick.setNick(std::string(62, 'n'));
    conn.writer.searchByNick(byNick);
    // Still two frames: the refused search wrote nothing.
    EXPECT_EQ(conn.engine.frames.size(), 2u);
}

} // namespace
