/*
 * Checks the contact record and its user-info subclass through their public setters and getters.
 * It covers the defaults of a fresh contact, per-field length limits that cut at a UTF-8 character
 * boundary, copying and assignment, the four-byte cookie, Clear, and decoding a group name from
 * UTF-8. fullContact gives every field a distinct value so that expectSame can compare two records
 * field by field, and the copy, assignment and Clear tests build on that pair. Table-driven cases
 * pair a setter with its getter, or an input with its expected text, and stream a label into each
 * failing expectation.
 */
#include "ContactElement.h"
#include "UserInfoElement.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

TEST(CContactElement, FreshContact) {
    // A fresh contact keeps the network id it is given. The direct port starts at -1 rather than
    // 0, status and item type start at 0, and the cookie is empty; the default constructor gives
    // network id 0.
    CContactElement c(2);
    EXPECT_EQ(c.getNetworkId(), 2);
    EXPECT_EQ(c.getDirectPort(), -1);
    EXPECT_EQ(c.getStatus(), 0);
    EXPECT_EQ(c.getItemType(), 0);
    EXPECT_EQ(c.getDirectCookie().Length(), 0);
    EXPECT_EQ(CContactElement().getNetworkId(), 0);
}

// Binds one text field's setter and getter to its byte limit so the loop below runs the same
// checks on each field. The member function pointers convert to these std::function types because
// the contact is passed as their first argument.
struct LimitCase {
    const char* field;
    int limit;
    std::function<void(CContactElement&, std::string)> set;
    std::function<std::string(const CContactElement&)> get;
};

TEST(CContactElement, TextSettersCutAtTheirLimits) {
    const LimitCase cases[] = {
        {"nick", 100, &CContactElement::setNick, &CContactElement::getNick},
        {"contact id", 80, &CContactElement::setContactId, &CContactElement::getContactId},
        {"group name", 50, &CContactElement::setGroupName, &CContactElement::getGroupName},
        {"group id", 50, &CContactElement::setGroupId, &CContactElement::getGroupId},
    };
    // For each field, text of exactly the limit is kept whole and the same text plus 20 more bytes
    // is cut back to the limit, so a 120-byte nick is stored as 100. An empty string then replaces
    // the old value.
    for (const LimitCase& c : cases) {
        CContactElement e(1);
        const std::string atLimit(c.limit, 'a');
        c.set(e, atLimit);
        EXPECT_EQ(c.get(e), atLimit) << c.field;
        c.set(e, atLimit + "bcdefghijklmnopqrstu");
        EXPECT_EQ(c.get(e), atLimit) << c.field;
        c.set(e, "");
        EXPECT_EQ(c.get(e), "") << c.field;
    }
    // The other texts have no limit.
    CContactElement e(1);
    e.setItemId(std::string(300, '1'));
    EXPECT_EQ(e.getItemId().size(), 300u);
}

// The cut backs up to the last whole UTF-8 character that ends at or before the limit instead of
// storing part of one.
TEST(CContactElement, CutNeverSplitsAUtf8Character) {
    CContactElement e(1);
    // 99 ASCII bytes then "é" (2 bytes): the character would straddle the limit and is left out.
    e.setNick(std::string(99, 'a') + "\xC3\xA9" + "z");
    EXPECT_EQ(e.getNick(), std::string(99, 'a'));
    // 98 + "é" ends exactly at 100.
    e.setNick(std::string(98, 'a') + "\xC3\xA9" + "z");
    EXPECT_EQ(e.getNick(), std::string(98, 'a') + "\xC3\xA9");
    // A 4-byte character cut after its second byte.
    e.setContactId(std::string(78, 'a') + "\xF0\x9F\x98\x80");
    EXPECT_EQ(e.getContactId(), std::string(78, 'a'));
}

// Sets every field to a non-default value, such as network 3, port 5190 and cookie bytes 1, 2, 3,
// 4, so a field that a copy drops or that Clear keeps shows up as a mismatch.
CContactElement fullContact() {
    CContactElement c(3);
    c.setEventType(TrelinkEvent::AddMeToContactList);
    c.setNick("nick");
    c.setContactId("id");
    c.setGroupName("group");
    c.setGroupId("7");
    c.setItemId("12");
    c.setKind(1);
    c.setStatus(5);
    c.setAuthorized(true);
    c.setItemType(14);
    c.setExternalIp("10.0.0.1");
    c.setDirectIp("10.0.0.2");
    c.setDirectPort(5190);
    const uint8_t cookie[] = {1, 2, 3, 4};
    c.setDirectCookie(TDes8(cookie, 4));
    return c;
}

// Compares every getter pair of two contacts; the cookies are compared by content through the
// descriptor's == operator.
void expectSame(const CContactElement& a, const CContactElement& b) {
    EXPECT_EQ(a.getNetworkId(), b.getNetworkId());
    EXPECT_EQ(a.getEventType(), b.getEventType());
    EXPECT_EQ(a.getNick(), b.getNick());
    EXPECT_EQ(a.getContactId(), b.getContactId());
    EXPECT_EQ(a.getGroupName(), b.getGroupName());
    EXPECT_EQ(a.getGroupId(), b.getGroupId());
    EXPECT_EQ(a.getItemId(), b.getItemId());
    EXPECT_EQ(a.getKind(), b.getKind());
    EXPECT_EQ(a.getStatus(), b.getStatus());
    EXPECT_EQ(a.isAuthorized(), b.isAuthorized());
    EXPECT_EQ(a.getItemType(), b.getItemType());
    EXPECT_EQ(a.getExternalIp(), b.getExternalIp());
    EXPECT_EQ(a.getDirectIp(), b.getDirectIp());
    EXPECT_EQ(a.getDirectPort(), b.getDirectPort());
    EXPECT_TRUE(a.getDirectCookie() == b.getDirectCookie());
}

TEST(CContactElement, CopyAndAssignmentCarryEveryField) {
    // Both the copy constructor and assignment must reproduce all fifteen values of fullContact.
    const CContactElement source = fullContact();
    CContactElement copy(source);
    expectSame(copy, source);
    CContactElement assigned;
    assigned = source;
    expectSame(assigned, source);
    // The cookie is the copy's own.
    const uint8_t other[] = {9, 9, 9, 9};
    copy.setDirectCookie(TDes8(other, 4));
    EXPECT_EQ(source.getDirectCookie()[0], 1);
}

// The copy constructor runs text fields through the setters' limits, while assignment copies them
// as they are. A 60-byte group name, which setGroupNameFromUtf8 stores without the 50-byte cut,
// becomes 50 bytes in a copy and stays 60 after assignment.
TEST(CContactElement, CopyAppliesLimitsAssignmentDoesNot) {
    CContactElement c(1);
    c.setGroupNameFromUtf8(std::string(60, 'g'));
    ASSERT_EQ(c.getGroupName().size(), 60u);
    CContactElement copy(c);
    EXPECT_EQ(copy.getGroupName(), std::string(50, 'g'));
    CContactElement assigned;
    assigned = c;
    EXPECT_EQ(assigned.getGroupName(), std::string(60, 'g'));
}

// A cookie longer than four bytes is refused and the earlier one is kept, so the last of the four
// stored bytes still reads 4.
TEST(CContactElement, CookieKeepsFourBytesAtMost) {
    CContactElement c(0);
    const uint8_t five[] = {1, 2, 3, 4, 5};
    c.setDirectCookie(TDes8(five, 4));
    c.setDirectCookie(TDes8(five, 5)); // too long: unchanged
    EXPECT_EQ(c.getDirectCookie().Length(), 4);
    EXPECT_EQ(c.getDirectCookie()[3], 4);
}

// Clear resets each per-contact field to its fresh value, with the port back at -1, but leaves the
// network id, event type and kind as they were set.
TEST(CContactElement, ClearKeepsKindNetworkAndEventType) {
    CContactElement c = fullContact();
    c.Clear();
    EXPECT_EQ(c.getNetworkId(), 3);
    EXPECT_EQ(c.getEventType(), TrelinkEvent::AddMeToContactList);
    EXPECT_EQ(c.getKind(), 1);
    EXPECT_EQ(c.getDirectPort(), -1);
    EXPECT_EQ(c.getStatus(), 0);
    EXPECT_FALSE(c.isAuthorized());
    EXPECT_EQ(c.getItemType(), 0);
    // Joining the seven texts checks that all of them are empty in one expectation.
    EXPECT_EQ(c.getNick() + c.getContactId() + c.getGroupName() + c.getGroupId() + c.getItemId() +
                  c.getExternalIp() + c.getDirectIp(),
              "");
    EXPECT_EQ(c.getDirectCookie().Length(), 0);
    // Through the base, as the owners call it.
    CContactElement d = fullContact();
    // Calling Clear through a CEventElement reference still empties the contact's nick, so the
    // contact's own Clear runs.
    static_cast<CEventElement&>(d).Clear();
    EXPECT_EQ(d.getNick(), "");
}

// Each case starts from the group name "old", so an empty expected result shows the old value was
// replaced, not kept. 0xFF never occurs in UTF-8 and C0 80 is an overlong form, so both are
// dropped, leaving "abc". 256 or 300 letters give an empty name, while 128 two-byte characters,
// also 256 bytes, come through whole: the bound counts characters, not bytes.
TEST(CContactElement, GroupNameFromUtf8) {
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"decoded", "Fr\xC3\xBCnde \xE2\x82\xAC", "Fr\xC3\xBCnde \xE2\x82\xAC"},
        {"4-byte character survives", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"invalid bytes dropped",
         "a\xFF"
         "b\xC0\x80"
         "c",
         "abc"},
        {"255 letters whole", std::string(255, 'x'), std::string(255, 'x')},
        {"256 letters fill the 16-bit buffer", std::string(256, 'x'), ""},
        {"300 bytes do not fit", std::string(300, 'x'), ""},
        {"256 bytes of 2-byte characters",
         [] {
             std::string s;
             for (int i = 0; i < 128; ++i) {
                 s += "\xC3\xA9";
             }
             return s;
         }(),
         [] {
             std::string s;
             for (int i = 0; i < 128; ++i) {
                 s += "\xC3\xA9";
             }
             return s;
         }()},
    };
    for (const Case& c : cases) {
        CContactElement e(1);
        e.setGroupName("old");
        e.setGroupNameFromUtf8(c.text);
        EXPECT_EQ(e.getGroupName(), c.expected) << c.what;
    }
}

// User info adds a first name, last name and email that are each cut to 50 bytes, plus an age and
// gender kept as given. It inherits the contact's 100-byte nick limit, and its copy constructor
// carries the added fields.
TEST(CUserInfoElement, FieldsCutAtFifty) {
    CUserInfoElement u;
    const std::string fifty(50, 'f');
    u.setFirstName(fifty + "x");
    u.setLastName(fifty);
    u.setEmail(fifty + "@example.org");
    u.setAge(33);
    u.setGender(2);
    EXPECT_EQ(u.getFirstName(), fifty);
    EXPECT_EQ(u.getLastName(), fifty);
    EXPECT_EQ(u.getEmail(), fifty);
    EXPECT_EQ(u.getAge(), 33);
    EXPECT_EQ(u.getGender(), 2);
    u.setNick(std::string(120, 'n')); // the contact's limits hold too
    EXPECT_EQ(u.getNick().size(), 100u);
    CUserInfoElement copy(u);
    EXPECT_EQ(copy.getEmail(), fifty);
    EXPECT_EQ(copy.getAge(), 33);
}

} // namespace
