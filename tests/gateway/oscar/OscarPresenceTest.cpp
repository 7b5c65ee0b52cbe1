/*
 * Checks presence handling for ICQ (network 0) and AIM (network 2). It covers the mapping between
 * internal status numbers and server status words, and the status SNACs the writer sends. It also
 * covers arrival (3/0x0B) and departure (3/0x0C) notices, whose TLVs carry status, external
 * address, direct-connection data and capabilities. ICQ cases seed the sink's store with contact
 * 1001, so the reader can attach the address, port and cookie to it. The checks read the reported
 * contact, the stored contact and the list of users recognized by the own-kind marker or
 * capability.
 */
#include "OscarConnection.h"
#include "OwnKindMarks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kavio::test;
using ::testing::ElementsAre;
namespace ofr = kavio::test::oscar;

// A byte-wide name length and the name, a zero word and a declared TLV count of 3, then the TLVs
// as given.
std::string notice(const std::string& name, const std::string& tlvs) {
    return ofr::u8(static_cast<uint8_t>(name.size())) + name + ofr::u16(0) + ofr::u16(3) + tlvs;
}

// The first three bytes of kOwnKindMarker.
std::string marker() {
    return std::string(reinterpret_cast<const char*>(kOwnKindMarker), 3);
}

// The direct-connection data as our own writer sends it: the mark after 23 bytes.
std::string markedDirectInfo() {
    // 23 + 3 + 11 = 37 bytes, the size the writer's TLV 0x0C carries in OwnStatusRequests.
    return ofr::tlv(0x0C, std::string(23, '\0') + marker() + std::string(11, '\0'));
}

// A 16-byte capability: four prefix bytes, one byte taken from kOwnKindCapabilityFifth, then 11
// zeros.
std::string capability() {
    return std::string(reinterpret_cast<const char*>(kOwnKindCapabilityPrefix), 4) +
           static_cast<char>(kOwnKindCapabilityFifth[1]) + std::string(11, '\0');
}

TEST(OscarPresence, StatusWordsMapBothWays) {
    // Internal statuses 1 to 6 come back unchanged through the writer's mapping and then the
    // reader's.
    for (int status = 1; status <= 6; ++status) {
        EXPECT_EQ(CAIMReader::mapServerStatus(CAIMWriter::mapInternalStatus(status)), status) << status;
    }
    EXPECT_EQ(CAIMWriter::mapInternalStatus(0), 0x0000);
    EXPECT_EQ(CAIMWriter::mapInternalStatus(2), 0x0013);
    // Both 0 and a number past 6 give the word 0x0000.
    EXPECT_EQ(CAIMWriter::mapInternalStatus(9), 0x0000);
    // The server word 0x0011 reads as 2, as does the writer's 0x0013, so more than one word maps
    // to 2.
    EXPECT_EQ(CAIMReader::mapServerStatus(0x0011), 2);
}

TEST(OscarPresence, OwnStatusRequests) {
    OscarConnection conn(0);
    conn.writer.setStatus(2);
    // FLAP start byte 2a, channel 2, sequence 0, length 18; then SNAC 1/0x1E with request id 0x1E,
    // and TLV 6 holding 0x1001 and the status word 0x0013.
    EXPECT_EQ(ofr::hex(conn.engine.frames.at(0)),
              "2a 02 00 00 00 12 00 01 00 1e 00 00 00 00 00 1e 00 06 00 04 10 01 00 13");
    conn.writer.setStatusWithDirectInfo(6);
    const std::string p = OscarConnection::payload(conn.engine, 1);
    // The 10 SNAC header bytes, TLV 6 (8 bytes), TLV 8 (6 bytes) and TLV 0x0C with its 4-byte
    // header and 37 data bytes make 65.
    ASSERT_EQ(p.size(), 65u);
    EXPECT_EQ(ofr::hex(p.substr(10, 18)), "00 06 00 04 10 01 01 00 00 08 00 02 00 00 00 0c 00 25");
    EXPECT_EQ(ofr::hex(p.substr(28, 11)), "00 00 00 00 00 00 00 00 04 00 08");
    EXPECT_EQ(p.substr(47, 4), ofr::u32(1));
    // Offset 51 is 23 bytes into the direct-connection data, which starts at 28, just as in
    // markedDirectInfo.
    EXPECT_EQ(p.substr(51, 3), marker());
    EXPECT_EQ(ofr::hex(p.substr(54)), "03 00 00 00 00 00 00 00 00 00 00");
}

TEST(OscarPresence, IcqNotices) {
    const std::string direct =
        ofr::tlv(1, ofr::u16(0x50)) +
        ofr::tlv(0x0C, ofr::bytes("0A 00 00 05 00 00 1F 90 04 00 08 DE AD BE EF") + std::string(22, '\0'));
    // Each case gives its TLVs, the status to report, and what the stored contact and own-kind
    // list should hold; -1 and an empty address mean nothing was stored.
    const struct {
        const char* what;
        std::string tlvs;
        int status;
        std::string externalIp;
        int port;
        int orbiRecords;
    } cases[] = {
        {"no status", "", 1, "", -1, 0},
        {"occupied", ofr::tlv(6, ofr::u32(0x20000011)), 2, "", -1, 0},
        {"away and address", ofr::tlv(6, ofr::u32(1)) + ofr::tlv(0x0A, ofr::bytes("C0 00 02 09")), 5,
         "192.0.2.9", -1, 0},
        {"address starting with 0", ofr::tlv(0x0A, ofr::bytes("00 00 02 09")), 1, "", -1, 0},
        {"direct data", direct, 1, "10.0.0.5", 8080, 0},
        {"direct data without TLV 1", ofr::tlv(0x0C, std::string(37, '\x01')), 1, "", -1, 0},
        {"marker and capability", ofr::tlv(0x0D, capability()) + markedDirectInfo(), 1, "", -1, 2},
    };
    for (const auto& c : cases) {
        OscarConnection conn(0);
        CContactElement stored(0);
        stored.setContactId("1001");
        // The reader's updates land in this map entry, which the checks below read.
        conn.sink.store["1001"] = stored;
        // Three stray bytes follow the TLVs.
        conn.feedSnac(0x03, 0x0B, notice("1001", c.tlvs) + "pad");
        ASSERT_EQ(conn.sink.contacts.size(), 1u) << c.what;
        const auto& reported = conn.sink.contacts[0];
        EXPECT_EQ(reported.getEventType(), TrelinkEvent::StatusChanged) << c.what;
        EXPECT_EQ(reported.getContactId(), "1001") << c.what;
        // With no nick stored, the nick reported is the contact id.
        EXPECT_EQ(reported.getNick(), "1001") << c.what;
        EXPECT_EQ(reported.getStatus(), c.status) << c.what;
        EXPECT_EQ(conn.sink.store["1001"].getExternalIp(), c.externalIp) << c.what;
        EXPECT_EQ(conn.sink.store["1001"].getDirectPort(), c.port) << c.what;
        if (c.port > 0) {
            // The cookie is checked only where a port was stored.
            EXPECT_EQ(ofr::hex(str(conn.sink.store["1001"].getDirectCookie())), "de ad be ef") << c.what;
        }
        // The case with both marker and capability expects two entries, one for each.
        EXPECT_EQ(conn.sink.orbiUsers.size(), static_cast<size_t>(c.orbiRecords)) << c.what;
    }
}

// The arrival is scanned in blocks of places: every pattern is found wherever it lies, also
// across a block's edge, in the notice's last bytes, and after a long run without one.
TEST(OscarPresence, IcqNoticeFieldsAreFoundAtEveryPlace) {
    const std::string direct =
        ofr::tlv(1, ofr::u16(0x50)) +
        ofr::tlv(0x0C, ofr::bytes("0A 00 00 05 00 00 1F 90 04 00 08 DE AD BE EF") + std::string(22, '\0'));
    for (int shift = 0; shift < 80; ++shift) {
        // Taking shift % 40 gives both orders below the same filler lengths, 0 to 39.
        const std::string filler = ofr::tlv(0x7777, std::string(static_cast<size_t>(shift % 40), '\x55'));
        const std::string status = ofr::tlv(6, ofr::u32(1));
        const std::string address = ofr::tlv(0x0A, ofr::bytes("C0 00 02 09"));
        // The status and the address also close the notice, in its last bytes.
        const std::string tlvs =
            shift < 40
                ? filler + status + filler + ofr::tlv(0x0D, capability()) + filler + address + filler + direct
                : filler + direct + filler + ofr::tlv(0x0D, capability()) + filler + address + status;
        OscarConnection conn(0);
        CContactElement stored(0);
        stored.setContactId("1001");
        conn.sink.store["1001"] = stored;
        conn.feedSnac(0x03, 0x0B, notice("1001", tlvs));
        ASSERT_EQ(conn.sink.contacts.size(), 1u) << shift;
        // Status TLV 1 reads as 5 on ICQ, as in the "away and address" case.
        EXPECT_EQ(conn.sink.contacts[0].getStatus(), 5) << shift;
        // Only the capability is present here, with no marker, so one own-kind entry.
        EXPECT_EQ(conn.sink.orbiUsers.size(), 1u) << shift;
        EXPECT_EQ(conn.sink.store["1001"].getExternalIp(), "192.0.2.9") << shift;
        EXPECT_EQ(conn.sink.store["1001"].getDirectPort(), 8080) << shift;
        // The address and the direct-connection data go to the contact looked up once.
        EXPECT_EQ(conn.sink.lookups, 1) << shift;
    }
}

// An AIM arrival is searched for the capability's first byte: every capability is found wherever
// it lies, and that byte elsewhere, even in a run of it, names no one.
TEST(OscarPresence, AimCapabilityIsFoundAtEveryPlace) {
    for (int shift = 0; shift < 40; ++shift) {
        // Each filler holds shift bytes of 0x4B, from 0 to 39.
        const std::string filler = ofr::tlv(0x7777, std::string(static_cast<size_t>(shift), '\x4B'));
        const std::string tlvs =
            filler + ofr::tlv(0x0D, capability()) + filler + ofr::tlv(0x0D, capability());
        OscarConnection conn(2);
        conn.feedSnac(0x03, 0x0B, notice("Some Body", tlvs));
        ASSERT_EQ(conn.sink.contacts.size(), 1u) << shift;
        // Two capabilities give two entries; "Some Body" becomes "somebody", lower case without
        // the space.
        EXPECT_THAT(conn.sink.orbiUsers, ElementsAre("somebody", "somebody")) << shift;
    }
}

TEST(OscarPresence, AimNoticesAndDepartures) {
    OscarConnection aim(2);
    // On AIM, status TLV 1 is reported as 1 where ICQ reports 5; the marked direct data adds one
    // own-kind entry.
    aim.feedSnac(0x03, 0x0B, notice("Some Body", ofr::tlv(6, ofr::u32(1)) + markedDirectInfo()) + "pad");
    ASSERT_EQ(aim.sink.contacts.size(), 1u);
    EXPECT_EQ(aim.sink.contacts[0].getContactId(), "somebody");
    EXPECT_EQ(aim.sink.contacts[0].getStatus(), 1);
    EXPECT_EQ(aim.sink.orbiUsers, std::vector<std::string>{"somebody"});

    for (int networkId : {0, 2}) {
        OscarConnection conn(networkId);
        // Only this well-formed departure is reported, with status 0; neither the empty name nor
        // the name length of 40 with five bytes present reports anything.
        conn.feedSnac(0x03, 0x0C, notice("Some Body", ""));
        conn.feedSnac(0x03, 0x0C, ofr::u8(0));
        conn.feedSnac(0x03, 0x0C, ofr::u8(40) + "short"); // name past the packet
        ASSERT_EQ(conn.sink.contacts.size(), 1u);
        EXPECT_EQ(conn.sink.contacts[0].getContactId(), "somebody");
        EXPECT_EQ(conn.sink.contacts[0].getStatus(), 0);
        // On both networks the bad departures bring this error log.
        EXPECT_TRUE(conn.sink.logged("CAIMReader::analyzeReceivedOffLineStatus()#2 ERROR"));
    }
    // An ICQ notice whose name runs past the packet raises nothing.
    OscarConnection icq(0);
    // Name length 30, but only four bytes follow.
    icq.feedSnac(0x03, 0x0B, ofr::u8(30) + "1001");
    EXPECT_TRUE(icq.sink.texts(TrelinkEvent::StatusChanged).empty());
}

} // namespace
