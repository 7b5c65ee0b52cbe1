/*
 * Exercises three containers: an indexed array of contact records, an array of raw pointers, and a
 * string-keyed map of contacts. The array tests pin down index rules: Add returns the new index,
 * RemoveAt outside 0..size-1 does nothing, and GetAt outside that range hands back something that
 * is not an element. They also check that copies neither alias nor re-limit their elements. The
 * map tests cover case-sensitive keys, lookup by copy versus by pointer, and the position-based
 * walk of GetStartPosition and GetNextAssoc, including removing the key just visited.
 */
#include "ContactArray.h"
#include "ContactMap.h"
#include "PointerArray.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

CContactElement contact(const std::string& id, const std::string& nick = "") {
    CContactElement c(1);
    c.setContactId(id);
    c.setNick(nick);
    return c;
}

// Add appends and returns indexes 0, 1, 2. After RemoveAt(0) the later elements shift down, so "b"
// is at index 0.
TEST(CContactArray, AddGetRemove) {
    CContactArray a;
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(a.Add(contact("a")), 0);
    EXPECT_EQ(a.Add(contact("b")), 1);
    EXPECT_EQ(a.Add(contact("c")), 2);
    a.GetAt(1).setStatus(5); // a reference into the array
    EXPECT_EQ(a.GetAt(1).getStatus(), 5);
    a.RemoveAt(0);
    EXPECT_EQ(a.GetSize(), 2);
    EXPECT_EQ(a.GetAt(0).getContactId(), "b");
    a.RemoveAt(2); // outside: nothing
    a.RemoveAt(-1);
    EXPECT_EQ(a.GetCount(), 2);
    a.RemoveAll();
    EXPECT_EQ(a.GetSize(), 0);
}

// An out-of-range GetAt returns a reference to a default contact kept apart from the elements.
// Writing "scribble" through it leaves the size and contents unchanged, and a later out-of-range
// read at index 5 still sees an empty id.
TEST(CContactArray, OutOfRangeGivesAnEmptyContactOutsideTheArray) {
    CContactArray a;
    a.Add(contact("a", "nick"));
    for (int index : {-1, 1, 1000}) {
        CContactElement& outside = a.GetAt(index);
        EXPECT_EQ(outside.getContactId(), "") << index;
        EXPECT_EQ(outside.getDirectPort(), -1);
        outside.setContactId("scribble"); // lands nowhere that matters
    }
    EXPECT_EQ(a.GetAt(5).getContactId(), "");
    EXPECT_EQ(a.GetSize(), 1);
    EXPECT_EQ(a.GetAt(0).getNick(), "nick");
    const CContactArray& ca = a;
    EXPECT_EQ(ca.GetAt(-1).getContactId(), "");
}

TEST(CContactArray, CopiesAreIndependentAndVerbatim) {
    CContactArray a;
    // The 60-byte group name acts as a marker, since the contact copy constructor would cut it to
    // 50. Finding 60 after 43 Adds and after copying the array shows the elements are carried over
    // verbatim.
    CContactElement longGroup = contact("g");
    longGroup.setGroupNameFromUtf8(std::string(60, 'x')); // beyond the setter's limit
    a.Add(longGroup);
    a.Add(contact("b"));
    a.Add(contact("c"));
    for (int i = 0; i < 40; ++i) { // growth must not run elements through the limiting copy
        a.Add(contact("more"));
    }
    EXPECT_EQ(a.GetAt(0).getGroupName().size(), 60u);
    CContactArray copy(a);
    ASSERT_EQ(copy.GetSize(), a.GetSize());
    EXPECT_EQ(copy.GetAt(0).getGroupName().size(), 60u);
    // Changing and removing in the copy must leave the original's element 1 with an empty nick and
    // element 2 still "c".
    copy.GetAt(1).setNick("changed");
    copy.RemoveAt(2);
    EXPECT_EQ(a.GetAt(1).getNick(), "");
    EXPECT_EQ(a.GetAt(2).getContactId(), "c");
    CContactArray assigned;
    assigned = a;
    EXPECT_EQ(assigned.GetSize(), a.GetSize());
}

// The pointer array stores addresses only. Out-of-range GetAt, at the size or below zero, yields a
// null slot that can be written without effect, and RemoveAt(0) shifts &y down. RemoveAll drops
// the pointers and leaves x and y alone.
TEST(CPointerArray, SlotsAndOutOfRange) {
    int x = 1, y = 2;
    CPointerArray p;
    EXPECT_EQ(p.Add(&x), 0);
    EXPECT_EQ(p.Add(&y), 1);
    EXPECT_EQ(p.GetAt(1), &y);
    EXPECT_EQ(p.GetAt(2), nullptr); // index equal to the size
    p.GetAt(2) = &x;                // a slot of no array
    EXPECT_EQ(p.GetAt(-1), nullptr);
    EXPECT_EQ(p.GetSize(), 2);
    p.GetAt(0) = &y;
    EXPECT_EQ(p.GetAt(0), &y);
    p.RemoveAt(0);
    EXPECT_EQ(p.GetAt(0), &y);
    p.RemoveAt(7);
    EXPECT_EQ(p.GetCount(), 1);
    p.RemoveAll();
    EXPECT_TRUE(p.IsEmpty());
    EXPECT_EQ(x + y, 3); // the objects are untouched
}

// Lookup copies an entry out and returns false for an absent key, while PLookup returns a pointer
// to the stored entry, or null, through which it can be changed in place. RemoveKey reports
// whether the key was there.
TEST(CContactMap, StoreLookupRemove) {
    CContactMap m;
    CContactElement long60 = contact("Bob", "bob");
    long60.setGroupNameFromUtf8(std::string(60, 'x'));
    m.SetAt("Bob", long60);
    m.SetAt("bob", contact("bob", "lower")); // case-sensitive keys
    EXPECT_EQ(m.GetCount(), 2);
    CContactElement out;
    ASSERT_TRUE(m.Lookup("Bob", out));
    EXPECT_EQ(out.getGroupName().size(), 60u); // stored and read back verbatim
    EXPECT_FALSE(m.Lookup("BOB", out));
    ASSERT_NE(m.PLookup("bob"), nullptr);
    m.PLookup("bob")->setStatus(4); // changed in place
    ASSERT_TRUE(m.Lookup("bob", out));
    EXPECT_EQ(out.getStatus(), 4);
    EXPECT_TRUE(m.RemoveKey("bob"));
    EXPECT_FALSE(m.RemoveKey("bob"));
    EXPECT_EQ(m.PLookup("bob"), nullptr);
    m.RemoveAll();
    EXPECT_TRUE(m.IsEmpty());
}

// GetStartPosition is falsy on an empty map. GetNextAssoc fills the key and value and advances the
// position until it becomes falsy, and the emplace check fails on any key seen twice.
TEST(CContactMap, IterationVisitsEveryEntryOnce) {
    CContactMap m;
    for (const char* id : {"a", "b", "c", "d", "e"}) {
        m.SetAt(id, contact(id, std::string("n") + id));
    }
    std::map<std::string, std::string> seen;
    auto pos = m.GetStartPosition();
    while (pos) {
        std::string key;
        CContactElement c;
        m.GetNextAssoc(pos, key, c);
        EXPECT_TRUE(seen.emplace(key, c.getNick()).second);
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen["c"], "nc");
    CContactMap empty;
    EXPECT_FALSE(empty.GetStartPosition());
}

// Removes each key right after GetNextAssoc returns it. Twenty entries need only 20 steps, so the
// cap of 100 turns an endless walk into a failure instead of a hang.
TEST(CContactMap, RemovingDuringIterationIsSafe) {
    CContactMap m;
    for (int i = 0; i < 20; ++i) {
        m.SetAt("id" + std::to_string(i), contact("id" + std::to_string(i)));
    }
    auto pos = m.GetStartPosition();
    int steps = 0;
    while (pos && steps < 100) {
        std::string key;
        CContactElement c;
        m.GetNextAssoc(pos, key, c);
        if (!key.empty()) {
            m.RemoveKey(key); // the position names the next key, not this entry
        }
        ++steps;
    }
    EXPECT_LT(steps, 100);
}

} // namespace
