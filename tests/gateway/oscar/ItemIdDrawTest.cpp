/*
 * Checks drawFreeItemId, which turns random draws into a nonzero item id not already in use. It is
 * tested through a table of draw sequences and used sets, followed by itemIdOf's parsing of id
 * texts. Last come the writer's two draws, which treat stored contacts or listed groups as the
 * used set. sequence() makes the random source predictable, and allBut() builds used sets that
 * leave only chosen ids free.
 */
#include "ItemIdDraw.h"
#include "AIMWriter.h"
#include "ContactMap.h"
#include "OscarTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace kavio::test;

// Gives the values in turn, then keeps giving the last.
RandomSource sequence(std::vector<uint32_t> values) {
    // at counts calls and min pins it to the last index, so {4, 5, 6} gives 4, 5, 6, 6, ...
    return [values, at = size_t{0}]() mutable {
        const uint32_t value = values[std::min(at, values.size() - 1)];
        ++at;
        return value;
    };
}

struct DrawCase {
    const char* name;
    std::vector<uint32_t> random;
    std::set<uint16_t> used;
    uint16_t expected;
};

void PrintTo(const DrawCase& c, std::ostream* os) {
    *os << c.name;
}

// Every id from 1 to kMaxItemId except those in free; 0 is never included.
std::set<uint16_t> allBut(std::set<uint16_t> free) {
    std::set<uint16_t> used;
    for (uint32_t id = 1; id <= kMaxItemId; ++id) {
        if (!free.contains(static_cast<uint16_t>(id))) {
            used.insert(static_cast<uint16_t>(id));
        }
    }
    return used;
}

class ItemIdDraw : public ::testing::TestWithParam<DrawCase> {};

TEST_P(ItemIdDraw, GivesAFreeIdThatIsNeverZero) {
    const DrawCase& c = GetParam();
    // The in-use test is a plain lookup in the case's used set.
    const uint16_t id = drawFreeItemId(sequence(c.random), [&](uint16_t v) { return c.used.contains(v); });
    EXPECT_EQ(id, c.expected);
    // 0 means no free id, so the range checks apply only to a real id.
    if (id != 0) {
        EXPECT_FALSE(c.used.contains(id));
        EXPECT_LE(id, kMaxItemId);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ItemIdDraw,
    ::testing::Values(DrawCase{"a draw of 0 is id 1", {0}, {}, 1},
                      DrawCase{"the top draw stays in range", {0x7FFE, 0x7FFF}, {0x7FFF}, 1},
                      DrawCase{
                          "wide draws are folded into range", {0xFFFFFFFF}, {}, 0xFFFFFFFFu % 0x7FFF + 1},
                      DrawCase{"an id in use is drawn again", {9, 9, 41}, {10}, 42},
                      // A source stuck on taken ids: the walk goes on from the last draw.
                      DrawCase{"nearly full set ends on its free id", {100}, allBut({7}), 7},
                      DrawCase{"the walk wraps past the top", {0x7FFE}, allBut({1, 2}), 1},
                      DrawCase{"a full set gives no id", {5}, allBut({}), 0}),
    [](const auto& info) {
        // gtest names allow only letters, digits and underscores, so every other character becomes
        // an underscore.
        std::string name = info.param.name;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

TEST(ItemIdDraw, ItemIdTexts) {
    // Empty text, text with a non-digit, and too large a value such as 70000 all give 0.
    EXPECT_EQ(itemIdOf(""), 0);
    EXPECT_EQ(itemIdOf("1000"), 1000);
    EXPECT_EQ(itemIdOf("12x"), 0);
    EXPECT_EQ(itemIdOf("70000"), 0);
}

class WriterIds : public ::testing::Test {
protected:
    CTransportSettings settings{0, "login", 5190, "123456", "pass", 1, 3, 1252};
    RecordingSink sink;
    CAIMWriter writer{settings, sink};
};

// The buddy draw skips the item ids of the stored contacts; a contact without one holds 0.
TEST_F(WriterIds, BuddyIdsSkipTheStoredContacts) {
    CContactMap contacts;
    for (const char* itemId : {"5", "6", ""}) {
        CContactElement contact(0);
        contact.setContactId(std::string("c") + itemId);
        contact.setItemId(itemId);
        contacts.SetAt(contact.getContactId(), contact);
    }
    // Draws 4, 5 and 6 become ids 5, 6 and 7; 5 and 6 belong to stored contacts, so 7 is given.
    writer.setRandomSource(sequence({4, 5, 6}));
    EXPECT_EQ(writer.newBuddyItemId(contacts), 7);
}

// The group draw skips the group ids of this transport's listed groups only.
TEST_F(WriterIds, GroupIdsSkipTheListedGroupsOfThisTransport) {
    CContactElement own(0);
    own.setGroupId("3");
    writer.addGroupToList(own);
    CContactElement other(2);
    other.setGroupId("4");
    writer.addGroupToList(other);
    // Draws 2 and 3 become ids 3 and 4; 3 is this transport's group, while 4 belongs to network 2
    // and is not skipped.
    writer.setRandomSource(sequence({2, 3}));
    EXPECT_EQ(writer.newGroupItemId(), 4);
}

} // namespace
