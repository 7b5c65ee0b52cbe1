/*
 * Checks how the reader parses contact-list replies (family 0x13, subtype 6) and ends the sign-on.
 * item() lays out one entry as name, group id, item id, type and a TLV block, with big-endian word
 * lengths. reply() wraps entries in version 0, a count of 0 and a time. A reply with time 0 leaves
 * the list open, while a nonzero time or a short reply closes it. Once closed, the reader sends
 * the completion SNACs a single time.
 */
#include "OscarConnection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace kavio::test;
namespace ofr = kavio::test::oscar;

std::string item(const std::string& name, uint16_t group, uint16_t id, uint16_t type,
                 const std::string& tlvs = "") {
    return ofr::u16(static_cast<uint16_t>(name.size())) + name + ofr::u16(group) + ofr::u16(id) +
           ofr::u16(type) + ofr::u16(static_cast<uint16_t>(tlvs.size())) + tlvs;
}

// A contact-list reply body: version, count, items, time (0 while more replies follow).
std::string reply(const std::string& items, uint32_t time) {
    return ofr::u8(0) + ofr::u16(0) + items + ofr::u32(time);
}

// A type 4 item with id 0x0BAD and TLV 0xCA holding 4; its item id becomes the writer's visibility
// item id.
const std::string kVisibility = item("", 0, 0x0BAD, 4, ofr::tlv(0xCA, ofr::u8(4)));

TEST(OscarRoster, ListOverSeveralRepliesThenTheSignOnEndsOnce) {
    OscarConnection conn(0);
    // A buddy before its group carries no group name yet.
    conn.feedSnac(0x13, 0x06,
                  reply(item("", 0, 0, 1) + item("Early Bird", 7, 0x21, 0) + item("Friends", 7, 0, 1) +
                            item("1001", 7, 0x22, 0, ofr::tlv(0x0131, "Alice")) + kVisibility,
                        0));
    // Time 0: the list stays open and nothing is sent yet.
    EXPECT_FALSE(conn.reader.isRosterComplete());
    EXPECT_TRUE(OscarConnection::snacNames(conn.engine).empty());
    // The nonzero time 0x3DFC5381 closes the list.
    conn.feedSnac(0x13, 0x06,
                  reply(item("Work", 9, 0, 1) + item("2002", 9, 0x23, 0, ofr::tlv(0x0066, "")) +
                            item("W S J Online", 9, 0x24, 0) +
                            item("3003", 7, 0x25, 0, ofr::tlv(0x0131, "Bob") + ofr::tlv(0x0066, "")) +
                            item("4004", 7, 0x26, 14),
                        0x3DFC5381));
    EXPECT_TRUE(conn.reader.isRosterComplete());
    EXPECT_TRUE(conn.sink.logged("Received Roster End"));

    std::vector<std::string> seen;
    for (const auto& c : conn.sink.contacts) {
        if (c.getEventType() == TrelinkEvent::AddMeToContactList) {
            seen.push_back("2 " + c.getContactId() + " " + c.getNick() + " " + c.getGroupId() + " " +
                           c.getGroupName() + " " + c.getItemId() + " " +
                           (c.isAuthorized() ? "authorized" : "awaiting"));
        } else if (c.getEventType() == TrelinkEvent::AddGroupToContactList) {
            seen.push_back("32 " + c.getGroupName() + " " + c.getGroupId());
        }
    }
    // "Early Bird" is reported as "earlybird" with no group name, and item ids are in decimal
    // (0x21 = 33, 0x22 = 34, 0x23 = 35, 0x25 = 37). TLV 0x66 makes a buddy "awaiting". The group-0
    // entry, "W S J Online" and the type-14 item 4004 give no entry.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "2 earlybird Early Bird 7  33 authorized",
                        "32 Friends 7",
                        "2 1001 Alice 7 Friends 34 authorized",
                        "32 Work 9",
                        "2 2002 2002 9 Work 35 awaiting",
                        "2 3003 Bob 7 Friends 37 awaiting",
                    }));
    EXPECT_TRUE(conn.sink.logged("ADD USER \n Uin=1001; Nick=Alice; groupId=0x7; internalId=0x22"));
    EXPECT_TRUE(conn.sink.logged(" ADD Group \n Name= Work Id=0x9"));
    // Taken from the first visibility item; the later 0x0BEE does not replace it.
    EXPECT_EQ(conn.writer.getVisibilityItemId(), 0x0BADu);
    // Friends and Work; the group-0 entry is not counted.
    EXPECT_EQ(conn.writer.getGroups().GetSize(), 2);

    // The SNACs sent once the list closes, in order; 15/2 is the offline request sent on ICQ.
    const std::vector<std::string> completion = {"2/4", "4/2", "4/2", "4/2", "1/2", "13/7", "15/2", "1/11"};
    EXPECT_EQ(OscarConnection::snacNames(conn.engine), completion);
    EXPECT_EQ(conn.network.signOnStatuses, std::vector<int>{2});
    // A later reply is parsed, but the sign-on is not ended again.
    conn.feedSnac(0x13, 0x06,
                  reply(item("5005", 7, 0x27, 0) + item("", 0, 0x0BEE, 4, ofr::tlv(0xCA, ofr::u8(3))), 1));
    // Nothing more is sent, though 5005 from this reply is still reported.
    EXPECT_EQ(OscarConnection::snacNames(conn.engine), completion);
    EXPECT_EQ(conn.sink.contacts.back().getContactId(), "5005");
    EXPECT_EQ(conn.writer.getVisibilityItemId(), 0x0BADu);
}

TEST(OscarRoster, ShortReplyEndsTheList) {
    OscarConnection conn(2);
    // 1 + 2 + 4 + 2 = 9 body bytes plus the 10-byte SNAC header; this closes the list even though
    // its time is 0.
    conn.feedSnac(0x13, 0x06, reply("", 0) + "xx"); // 19 bytes
    EXPECT_TRUE(conn.reader.isRosterComplete());
    // No offline messages on AIM.
    const auto names = OscarConnection::snacNames(conn.engine);
    EXPECT_EQ(std::count(names.begin(), names.end(), "15/2"), 0);
}

TEST(OscarRoster, ItemsThatDoNotFitAreSteppedOver) {
    // The first reply's name length 0x7FFF is far past its packet, and 12 zero bytes follow the
    // reply.
    OscarConnection conn(0);
    // A name length that runs past the packet, then a block length that does: nothing reported,
    // nothing read outside the packet.
    conn.feedSnac(0x13, 0x06,
                  reply(ofr::u16(0x7FFF) + "abc" + item("6006", 1, 2, 0), 0) + std::string(12, '\0'));
    // The TLV block length 500 runs past the packet.
    conn.feedSnac(0x13, 0x06,
                  reply(ofr::u16(4) + "7007" + ofr::u16(1) + ofr::u16(2) + ofr::u16(0) + ofr::u16(500), 1));
    // TLV 0x0131 declares 90 bytes while one is present.
    conn.feedSnac(0x13, 0x06, reply(item("8008", 1, 3, 0, ofr::u16(0x0131) + ofr::u16(90) + "x"), 1));
    // Only 7007 and 8008 are checked.
    for (const auto& c : conn.sink.contacts) {
        EXPECT_NE(c.getContactId(), "7007");
        EXPECT_NE(c.getContactId(), "8008");
    }
    // An alias of 200 bytes leaves the screen name as nick; item id 0 reads as a buddy.
    OscarConnection other(0);
    // Item type 5 with item id 0 comes out as item type 0.
    other.feedSnac(0x13, 0x06, reply(item("9009", 1, 0, 5, ofr::tlv(0x0131, std::string(200, 'a'))), 1));
    ASSERT_EQ(other.sink.texts(TrelinkEvent::AddMeToContactList).size(), 1u);
    EXPECT_EQ(other.sink.contacts.back().getNick(), "9009");
    EXPECT_EQ(other.sink.contacts.back().getItemType(), 0);
}

} // namespace
