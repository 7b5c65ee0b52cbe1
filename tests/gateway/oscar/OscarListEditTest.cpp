// Contact-list changes and authorization on one connection: the requests byte for byte, the step
// machine the server's acknowledgements drive, the queue behind a pending change, and the
// requests and notices of other users.
#include "AIMReader.h"
#include "AIMWriter.h"
#include "ContactMap.h"
#include "FakeOscarScripts.h"
#include "OscarTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace kavio::test;
namespace ofr = kavio::test::oscar;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// These are the results carried in the u16 body that ack() sends. The step table shows an add at
// step 1 taking the authorization path on 0x0E.
constexpr uint16_t kOk = 0;
constexpr uint16_t kAuthorizationRequired = 0x0E;
constexpr uint16_t kRefused = 0x0A;

// Keeps the contact list as the transport manager does: event 2 stores, event 3 drops.
class ListKeepingSink : public RecordingSink {
public:
    void meEventReceived(CEventElement& element) override {
        RecordingSink::meEventReceived(element);
        auto* contact = dynamic_cast<CContactElement*>(&element);
        if (contact && element.is(TrelinkEvent::AddMeToContactList)) {
            list.SetAt(contact->getContactId(), *contact);
        } else if (contact && element.is(TrelinkEvent::RemoveMeFromContactList)) {
            list.RemoveKey(contact->getContactId());
        }
    }
    // Event types other than log lines, in order.
    std::vector<TrelinkEvent> raised() const {
        std::vector<TrelinkEvent> out;
        for (const auto& e : events) {
            if (e.type != TrelinkEvent::Log && e.type != TrelinkEvent::ErrorLog) {
                out.push_back(e.type);
            }
        }
        return out;
    }
    // Only the ErrorLog texts are kept, for the exact-match checks on log lines.
    std::vector<std::string> errors() const { return texts(TrelinkEvent::ErrorLog); }

    CContactMap list;
};

// Only group "3" gets a name ("Friends"). Any other group id gets an empty name.
CContactElement buddy(int networkId, const std::string& id, const std::string& nick, const std::string& group,
                      const std::string& itemId, bool authorized = true) {
    CContactElement c(networkId);
    c.setContactId(id);
    c.setNick(nick);
    c.setGroupId(group);
    c.setGroupName(group == "3" ? "Friends" : "");
    c.setItemId(itemId);
    c.setAuthorized(authorized);
    return c;
}

// A reader and writer as the transport object wires them, with group "Friends" (id 3) holding
// the buddies 1001 (item 7) and 2002 (item 9), and item ids drawn from a fixed source.
class ListEdit {
public:
    explicit ListEdit(int networkId)
        : networkId(networkId), settings(networkId, "login", 5190, "123456", "pass", 2, 3, 1252),
          writer(settings, sink), reader(settings, &engine, sink, &network) {
        writer.setEngine(&engine);
        reader.setStreamWriter(&writer);
        writer.setContactSource([this]() -> const CContactMap& { return sink.list; });
        writer.setRandomSource([] { return 0x0041u; }); // item id 0x42 while it is free
        CContactElement friends(networkId);
        friends.setGroupId("3");
        friends.setGroupName("Friends");
        writer.addGroupToList(friends);
        for (const auto& [id, item] : {std::pair{"1001", "7"}, std::pair{"2002", "9"}}) {
            sink.list.SetAt(id, buddy(networkId, id, "Nick", "3", item));
        }
    }

    void ack(uint16_t result) {
        // A 13/0E frame with request id 8 and the result as its only body. It is fed in one call,
        // unlike feed() in OscarConnection, which goes byte by byte.
        const std::string frame = ofr::flap(2, 1, ofr::snac(0x13, 0x0E, 8, ofr::u16(result)));
        reader.meBytesReceived(reinterpret_cast<const uint8_t*>(frame.data()),
                               static_cast<int>(frame.size()));
    }
    void feedSnac(uint16_t family, uint16_t subtype, const std::string& body, uint16_t flags = 0) {
        const std::string frame = ofr::flap(2, 1, ofr::snac(family, subtype, 0, body, flags));
        reader.meBytesReceived(reinterpret_cast<const uint8_t*>(frame.data()),
                               static_cast<int>(frame.size()));
    }
    // "family/subtype" of every frame written since the last call.
    std::vector<std::string> sent() {
        std::vector<std::string> out;
        // sent() and payloads() share the cursor seen, so a call to either consumes the frames for
        // both. Tests call payloads() or sent() only to skip frames.
        for (; seen < engine.frames.size(); ++seen) {
            const auto s = ofr::parseSnac(ofr::splitFlaps(engine.frames[seen]).at(0).payload);
            char name[16];
            std::snprintf(name, sizeof name, "%x/%x", s->family, s->subtype);
            out.push_back(name);
        }
        return out;
    }
    // Payloads of every frame written since the last call.
    std::vector<std::string> payloads() {
        std::vector<std::string> out;
        for (; seen < engine.frames.size(); ++seen) {
            out.push_back(ofr::hex(ofr::splitFlaps(engine.frames[seen]).at(0).payload));
        }
        return out;
    }
    // Returns 0 when no change is pending, the same value StepCase uses for "ended".
    int step() const {
        const CAIMRosterOperation* operation = writer.getPendingOperation();
        return operation ? static_cast<int>(operation->getStep()) : 0;
    }

    int networkId;
    CTransportSettings settings;
    ListKeepingSink sink;
    RecordingNetwork network;
    RecordingEngine engine;
    CAIMWriter writer;
    CAIMReader reader;
    size_t seen = 0;
};

std::string hexOf(const std::string& bytes) {
    return ofr::hex(bytes);
}

std::string item(const std::string& name, uint16_t group, uint16_t id, uint16_t type,
                 const std::string& tlvs = "") {
    return ofr::rosterItem(name, group, id, type, tlvs);
}

// ---- the requests ----

struct RequestCase {
    const char* name;
    int networkId;
    std::function<void(ListEdit&)> send;
    std::vector<std::string> payloads;
};

// gtest prints the case by its name in failure output instead of dumping its bytes.
void PrintTo(const RequestCase& c, std::ostream* os) {
    *os << c.name;
}

class ListRequests : public ::testing::TestWithParam<RequestCase> {};

// Each case starts from a fresh ListEdit and compares every frame payload it sent, in order and in
// full.
TEST_P(ListRequests, ByteForByte) {
    const RequestCase& c = GetParam();
    ListEdit edit(c.networkId);
    c.send(edit);
    std::vector<std::string> expected;
    for (const std::string& p : c.payloads) {
        expected.push_back(hexOf(p));
    }
    EXPECT_EQ(edit.payloads(), expected);
}

// An edit session is opened with 13/11 (request id 0x11) and closed with 13/12 (0x12). The other
// requests carry their own ids: add 8, remove 0x2000A, update 0x20009 or 0x30009, master update
// 0x50009.
const std::string kEditStart = ofr::snac(0x13, 0x11, 0x11);
const std::string kEditEnd = ofr::snac(0x13, 0x12, 0x12);

INSTANTIATE_TEST_SUITE_P(
    Cases, ListRequests,
    ::testing::Values(
        RequestCase{"IcqAddCarriesTheNick", 0,
                    [](ListEdit& e) { e.writer.addUser(buddy(0, "3003", "Carol", "3", "")); },
                    {kEditStart, ofr::snac(0x13, 0x08, 8, item("3003", 3, 0x42, 0, ofr::tlv(0x131, "Carol")))}},
        RequestCase{"IcqReAddIsMarkedAwaitingAuthorization", 0,
                    [](ListEdit& e) {
                        e.writer.addUser(buddy(0, "3003", "Carol", "3", ""));
                        // Skips the first add's frames. The re-add frame that follows still names
                        // 3003, Carol and group 3 from that add, not the argument's values, and
                        // adds TLV 0x66.
                        e.payloads();
                        e.writer.sendAddBuddy(buddy(0, "ignored", "x", "5", ""), true);
                    },
                    {kEditStart, ofr::snac(0x13, 0x08, 8,
                                           item("3003", 3, 0x42, 0, ofr::tlv(0x131, "Carol") + ofr::tlv(0x66, "")))}},
        RequestCase{"AimAddHasNoTlvs", 2, [](ListEdit& e) { e.writer.sendAddBuddy(buddy(2, "carol", "C", "3", ""), true); },
                    {kEditStart, ofr::snac(0x13, 0x08, 8, item("carol", 3, 0x42, 0))}},
        // 0x42 is taken: the draw goes on to the next free id.
        RequestCase{"AddSkipsAnIdInUse", 0,
                    [](ListEdit& e) {
                        // Item "66" is 0x42 in hex, so the drawn 0x42 is taken and the add gets
                        // 0x43.
                        e.sink.list.SetAt("4004", buddy(0, "4004", "D", "9", "66"));
                        e.writer.addUser(buddy(0, "3003", "Carol", "3", ""));
                    },
                    {kEditStart, ofr::snac(0x13, 0x08, 8, item("3003", 3, 0x43, 0, ofr::tlv(0x131, "Carol")))}},
        RequestCase{"Remove", 0, [](ListEdit& e) { e.writer.sendRemoveBuddy(buddy(0, "1001", "Nick", "3", "7")); },
                    {kEditStart, ofr::snac(0x13, 0x0A, 0x2000A, item("1001", 3, 7, 0))}},
        RequestCase{"RenameAuthorized", 0,
                    [](ListEdit& e) { e.writer.sendRenameBuddy(buddy(0, "1001", "New Nick", "3", "7")); },
                    {ofr::snac(0x13, 0x09, 0x20009, item("1001", 3, 7, 0, ofr::tlv(0x131, "New Nick")))}},
        RequestCase{"RenameAwaitingAuthorizationMarksItFirst", 0,
                    [](ListEdit& e) { e.writer.sendRenameBuddy(buddy(0, "1001", "New Nick", "3", "7", false)); },
                    {ofr::snac(0x13, 0x09, 0x20009,
                               item("1001", 3, 7, 0, ofr::tlv(0x66, "") + ofr::tlv(0x131, "New Nick")))}},
        RequestCase{"GroupUpdateListsTheMembers", 0,
                    [](ListEdit& e) {
                        // One member, so the list's order does not matter; 5005 is in another group.
                        e.sink.list.RemoveKey("2002");
                        // After these changes only 1001 (item 7) remains in group 3, so TLV 0xC8
                        // holds the single u16 7.
                        e.sink.list.SetAt("5005", buddy(0, "5005", "E", "4", "11"));
                        e.writer.sendGroupUpdate(buddy(0, "x", "", "3", ""));
                    },
                    {ofr::snac(0x13, 0x09, 0x30009, item("Friends", 3, 0, 1, ofr::tlv(0xC8, ofr::u16(7))))}},
        RequestCase{"GroupUpdateOfAnEmptyGroup", 0,
                    [](ListEdit& e) {
                        // The group is still registered with the writer, so an update with an
                        // empty 0xC8 TLV goes out.
                        e.sink.list.RemoveAll();
                        e.writer.sendGroupUpdate(buddy(0, "x", "", "3", ""));
                    },
                    {ofr::snac(0x13, 0x09, 0x30009, item("Friends", 3, 0, 1, ofr::tlv(0xC8, "")))}},
        RequestCase{"AddGroupDrawsAFreeGroupId", 0,
                    [](ListEdit& e) {
                        CContactElement group(0);
                        group.setGroupName("Work");
                        // A group named without an id gets 0x42, drawn from the same source as
                        // item ids, and is sent with item id 0 and type 1.
                        e.writer.sendAddGroup(group);
                    },
                    {kEditStart, ofr::snac(0x13, 0x08, 8, item("Work", 0x42, 0, 1))}},
        RequestCase{"MasterGroupUpdateListsEveryGroup", 0,
                    [](ListEdit& e) {
                        CContactElement work(0);
                        work.setGroupId("12");
                        work.setGroupName("Work");
                        e.writer.addGroupToList(work);
                        // The master update uses an empty name, group 0 and type 1. Its 0xC8 TLV
                        // lists the registered group ids 3 and 12.
                        e.writer.sendMasterGroupUpdate();
                    },
                    {ofr::snac(0x13, 0x09, 0x50009, item("", 0, 0, 1, ofr::tlv(0xC8, ofr::u16(3) + ofr::u16(12))))}},
        RequestCase{"VisibleAndInvisibleListAdds", 0,
                    [](ListEdit& e) {
                        // Both requests go out with family 09, an empty body and request id 5.
                        // Only the subtype, 05 or 07, differs.
                        e.writer.sendVisibleListAdd();
                        e.writer.sendInvisibleListAdd();
                    },
                    {ofr::snac(0x09, 0x05, 5), ofr::snac(0x09, 0x07, 5)}},
        RequestCase{"OwnAuthorizationRequest", 0,
                    [](ListEdit& e) { e.writer.sendFutureAuthRequest(buddy(0, "3003", "C", "3", "")); },
                    {ofr::snac(0x13, 0x18, 0x18,
                               ofr::u8(4) + "3003" + ofr::u16(15) + "Please, add me." + ofr::u16(0))}},
        RequestCase{"AuthorizationGranted", 0,
                    [](ListEdit& e) {
                        CContactElement answer = buddy(0, "3003", "", "", "");
                        answer.setEventType(TrelinkEvent::AuthorizationGranted);
                        // The event type alone selects the answer byte: 1 here, 0 in the next
                        // case. Both are followed by two zero u16 fields.
                        e.writer.sendAuthorizationReply(answer);
                    },
                    {ofr::snac(0x13, 0x1A, 0x1A, ofr::u8(4) + "3003" + ofr::u8(1) + ofr::u16(0) + ofr::u16(0))}},
        RequestCase{"AuthorizationRefused", 0,
                    [](ListEdit& e) {
                        CContactElement answer = buddy(0, "3003", "", "", "");
                        answer.setEventType(TrelinkEvent::AuthorizationRefused);
                        e.writer.sendAuthorizationReply(answer);
                    },
                    {ofr::snac(0x13, 0x1A, 0x1A, ofr::u8(4) + "3003" + ofr::u8(0) + ofr::u16(0) + ofr::u16(0))}}),
    [](const auto& info) { return std::string(info.param.name); });

// A group of many members still goes out whole, in a frame sized for it.
TEST(ListRequestSizes, AGroupUpdateOfThousandsOfMembers) {
    // 5000 new members plus 1001 and 2002 make 5002 ids of 2 bytes each. The TLV starts after 2 +
    // 7 + 8 bytes of the body: the name length, "Friends", then group id, item id, type and
    // TLV-block length.
    ListEdit edit(0);
    std::string members = ofr::u16(7) + ofr::u16(9);
    for (int i = 0; i < 5000; ++i) {
        const std::string id = "b" + std::to_string(i);
        edit.sink.list.SetAt(id, buddy(0, id, "n", "3", std::to_string(100 + i)));
    }
    ASSERT_TRUE(edit.writer.sendGroupUpdate(buddy(0, "x", "", "3", "")));
    const auto flaps = ofr::splitFlaps(edit.engine.frames.at(0));
    ASSERT_EQ(flaps.size(), 1u);
    const auto tlvs = ofr::parseTlvs(ofr::parseSnac(flaps[0].payload)->body.substr(2 + 7 + 8));
    ASSERT_TRUE(tlvs.has_value());
    EXPECT_EQ(tlvs->at(0).value.size(), 2u * 5002);
}

// Past the 16-bit FLAP length nothing is sent, rather than a frame whose length has wrapped.
TEST(ListRequestSizes, AGroupUpdateTooLongForAFrameIsNotSent) {
    // 33002 members need 66004 bytes of TLV value, more than the 65535 a 16-bit FLAP length can
    // state.
    ListEdit edit(0);
    for (int i = 0; i < 33000; ++i) {
        const std::string id = "b" + std::to_string(i);
        edit.sink.list.SetAt(id, buddy(0, id, "n", "3", std::to_string(100 + i)));
    }
    EXPECT_FALSE(edit.writer.sendGroupUpdate(buddy(0, "x", "", "3", "")));
    EXPECT_THAT(edit.engine.frames, IsEmpty());
    EXPECT_THAT(edit.sink.errors(), ElementsAre("AIMWriter: packet does not fit its buffer "));
}

// ---- the step machine ----

struct StepCase {
    const char* name;
    uint32_t operation;
    uint32_t step;
    uint16_t result;
    std::vector<TrelinkEvent> events;
    std::vector<std::string> sent;
    // This is the value of step() after the acknowledgement.
    int nextStep; // 0: the change has ended
    std::string errorLog;
};

void PrintTo(const StepCase& c, std::ostream* os) {
    *os << c.name;
}

class StepMachine : public ::testing::TestWithParam<StepCase> {};

// Each case sets the pending change by hand at the given step and then sends one acknowledgement.
// A group change uses "Work" with id 12; every other change uses 3003 Carol in group 3 with item
// 66. Events, frames, next step and error label are compared in full.
TEST_P(StepMachine, AcknowledgementMovesTheChangeOn) {
    const StepCase& c = GetParam();
    ListEdit edit(0);
    CContactElement contact = buddy(0, "3003", "Carol", "3", "66");
    if (c.operation == CAIMRosterOperation::kAddGroup) {
        contact = CContactElement(0);
        contact.setGroupName("Work");
        contact.setGroupId("12");
    }
    edit.writer.setPendingOperation(std::make_unique<CAIMRosterOperation>(contact, c.operation, c.step));
    edit.ack(c.result);
    EXPECT_EQ(edit.sink.raised(), c.events);
    EXPECT_EQ(edit.sent(), c.sent);
    EXPECT_EQ(edit.step(), c.nextStep);
    if (c.errorLog.empty()) {
        EXPECT_THAT(edit.sink.errors(), IsEmpty());
    } else {
        EXPECT_THAT(edit.sink.errors(), ElementsAre(" CAIMReader::analyze0x13_0x0E()=#" + c.errorLog + ")"));
    }
}

using E = TrelinkEvent;
constexpr uint32_t kAdd = CAIMRosterOperation::kAddUser;
constexpr uint32_t kRemove = CAIMRosterOperation::kRemoveUser;
constexpr uint32_t kNick = CAIMRosterOperation::kChangeNick;
constexpr uint32_t kGroup = CAIMRosterOperation::kAddGroup;

// Reading the table: an add at step 1 that is accepted raises AddMeToContactList, sends the group
// update 13/9 and moves to step 2. On 0x0E it instead closes the session, asks for authorization
// (13/18), reopens and re-adds (13/11, 13/8), then waits at step 3. Add step 2 ends with 13/12 and
// 3/4 whatever the result. Remove step 3 sends nothing and stays at 3.
INSTANTIATE_TEST_SUITE_P(
    Table, StepMachine,
    ::testing::Values(
        StepCase{"Add1Ok", kAdd, 1, kOk, {E::AddMeToContactList}, {"13/9"}, 2, ""},
        StepCase{"Add1AuthorizationRequired",
                 kAdd,
                 1,
                 kAuthorizationRequired,
                 {E::AddMeToContactList},
                 {"13/12", "13/18", "13/11", "13/8"},
                 3,
                 ""},
        StepCase{
            "Add1Refused", kAdd, 1, kRefused, {E::AddContactStepRefused}, {"13/12"}, 0, "STEP_ADD_USER_1"},
        StepCase{"Add2AnyResult", kAdd, 2, kRefused, {}, {"13/12", "3/4"}, 0, ""},
        StepCase{"Add3Ok", kAdd, 3, kOk, {}, {"13/9"}, 4, ""},
        StepCase{"Add3Refused",
                 kAdd,
                 3,
                 kAuthorizationRequired,
                 {E::RemoveMeFromContactList, E::AddContactStepRefused3},
                 {"13/12"},
                 0,
                 "STEP_ADD_USER_3"},
        StepCase{"Add4Ok", kAdd, 4, kOk, {}, {"13/12"}, 0, ""},
        StepCase{"Add4Refused",
                 kAdd,
                 4,
                 kRefused,
                 {E::RemoveMeFromContactList, E::AddContactStepRefused2},
                 {"13/12"},
                 0,
                 "STEP_ADD_USER_4"},
        StepCase{"Remove1Ok", kRemove, 1, kOk, {E::RemoveMeFromContactList}, {"13/9"}, 2, ""},
        StepCase{"Remove1AuthorizationRequiredFails",
                 kRemove,
                 1,
                 kAuthorizationRequired,
                 {E::RemoveContactStepRefused},
                 {"13/12"},
                 0,
                 "STEP_REMOVE_USER_1"},
        StepCase{"Remove2Ok", kRemove, 2, kOk, {}, {"13/12"}, 0, ""},
        StepCase{"Remove2Refused",
                 kRemove,
                 2,
                 kRefused,
                 {E::RemoveContactStepRefused2},
                 {"13/12"},
                 0,
                 "STEP_REMOVE_USER_2"},
        StepCase{"Remove3IsIgnored", kRemove, 3, kOk, {}, {}, 3, ""},
        StepCase{"Nick1Ok", kNick, 1, kOk, {E::NickChanged}, {}, 0, ""},
        StepCase{"Nick1Refused", kNick, 1, kRefused, {E::NickChangeRefused}, {}, 0, "STEP_CHAGE_NICK_1"},
        StepCase{"Group1Ok", kGroup, 1, kOk, {}, {"13/9", "13/12"}, 2, ""},
        StepCase{"Group1Refused", kGroup, 1, kRefused, {E::AddGroupStep}, {"13/12"}, 0, ""},
        StepCase{"Group2Ok", kGroup, 2, kOk, {E::GroupAdded}, {}, 0, ""},
        StepCase{"Group2Refused", kGroup, 2, kAuthorizationRequired, {E::AddGroupStep2}, {}, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a pending change an acknowledgement raises nothing and sends nothing, rather than
// failing.
TEST(StepMachine, AnAcknowledgementWithNothingPendingChangesNothing) {
    ListEdit edit(0);
    edit.ack(kOk);
    EXPECT_THAT(edit.sink.raised(), IsEmpty());
    EXPECT_THAT(edit.sent(), IsEmpty());
}

// The whole add: the contact reported added, then the group update lists it beside the others.
TEST(StepMachine, TheGroupUpdateAfterAnAddListsTheNewBuddy) {
    ListEdit edit(0);
    // The add opens the session and sends the item at once. The first acknowledgement stores 3003
    // with item "66" (0x42) and sends the group update.
    edit.writer.requestOperation(kAdd, buddy(0, "3003", "Carol", "3", ""));
    EXPECT_THAT(edit.sent(), ElementsAre("13/11", "13/8"));
    edit.ack(kOk);
    ASSERT_EQ(edit.sink.contacts.size(), 1u);
    EXPECT_EQ(edit.sink.contacts[0].getContactId(), "3003");
    EXPECT_EQ(edit.sink.contacts[0].getItemId(), "66");
    const auto update = ofr::parseSnac(ofr::splitFlaps(edit.engine.frames.back()).at(0).payload);
    const auto members = ofr::parseTlvs(update->body.substr(2 + 7 + 8))->at(0).value;
    // Members in the list's order: check the set.
    EXPECT_EQ(members.size(), 6u);
    EXPECT_NE(members.find(ofr::u16(0x42)), std::string::npos);
    edit.ack(kOk);
    // sent() was not called since the add, so the update 13/9 from the first acknowledgement is
    // listed before the second acknowledgement's 13/12 and 3/4.
    EXPECT_THAT(edit.sent(), ElementsAre("13/9", "13/12", "3/4"));
    EXPECT_EQ(edit.step(), 0);
}

TEST(StepMachine, TheGroupUpdateAfterARemovalNoLongerListsTheBuddy) {
    ListEdit edit(0);
    edit.writer.requestOperation(kRemove, buddy(0, "1001", "Nick", "3", "7"));
    edit.ack(kOk);
    const auto update = ofr::parseSnac(ofr::splitFlaps(edit.engine.frames.back()).at(0).payload);
    // After the removal is acknowledged, the update lists only 9, the item id of 2002.
    EXPECT_EQ(hexOf(update->body), hexOf(item("Friends", 3, 0, 1, ofr::tlv(0xC8, ofr::u16(9)))));
}

// AIM reports the added contact in its normal form.
TEST(StepMachine, AimReportsTheAddedIdInItsNormalForm) {
    ListEdit edit(2);
    // AIM lower-cases the id and drops its blanks when reporting it, but keeps the nick as given.
    edit.writer.requestOperation(kAdd, buddy(2, "Some Body", "x", "3", ""));
    edit.ack(kOk);
    ASSERT_EQ(edit.sink.contacts.size(), 1u);
    EXPECT_EQ(edit.sink.contacts[0].getContactId(), "somebody");
    EXPECT_EQ(edit.sink.contacts[0].getNick(), "Some Body");
}

// "Authorization required": reported added, asked for, added again with the mark; a refused
// re-add withdraws the contact.
TEST(StepMachine, AnAddThatNeedsAuthorizationAsksAndAddsAgain) {
    ListEdit edit(0);
    edit.writer.requestOperation(kAdd, buddy(0, "3003", "Carol", "3", ""));
    edit.payloads();
    // The 0x0E result closes the session, sends the authorization request and re-adds with TLV
    // 0x66, as in the step table's Add1AuthorizationRequired row.
    edit.ack(kAuthorizationRequired);
    EXPECT_THAT(
        edit.payloads(),
        ElementsAre(
            hexOf(kEditEnd),
            hexOf(ofr::snac(0x13, 0x18, 0x18,
                            ofr::u8(4) + "3003" + ofr::u16(15) + "Please, add me." + ofr::u16(0))),
            hexOf(kEditStart),
            hexOf(ofr::snac(0x13, 0x08, 8,
                            item("3003", 3, 0x42, 0, ofr::tlv(0x131, "Carol") + ofr::tlv(0x66, ""))))));
    // Refused at step 3, the add raises RemoveMeFromContactList, which ListKeepingSink handles by
    // dropping 3003 from the list it keeps.
    edit.ack(kRefused);
    EXPECT_THAT(edit.sink.raised(),
                ElementsAre(E::AddMeToContactList, E::RemoveMeFromContactList, E::AddContactStepRefused3));
    EXPECT_EQ(edit.sink.list.PLookup("3003"), nullptr);
}

// ---- the queue and the checks before a change starts ----

TEST(ListQueue, AChangeWaitsBehindThePendingOneAndStartsWhenItEnds) {
    // Only the first change sends frames. The other two wait in the queue.
    ListEdit edit(0);
    edit.writer.requestOperation(kAdd, buddy(0, "3003", "Carol", "3", ""));
    edit.writer.requestOperation(kAdd, buddy(0, "4004", "Dave", "3", ""));
    edit.writer.requestOperation(kNick, buddy(0, "1001", "Renamed", "3", "7"));
    EXPECT_THAT(edit.sent(), ElementsAre("13/11", "13/8"));
    EXPECT_EQ(edit.writer.queuedOperations(), 2u);
    // The first add's acknowledgements are its own, not the queued ones'.
    edit.ack(kOk);
    edit.ack(kOk);
    EXPECT_THAT(edit.sent(), ElementsAre("13/9", "13/12", "3/4", "13/11", "13/8"));
    edit.ack(kOk);
    edit.ack(kOk);
    // The rename needs no session, so after the second add ends it starts with 13/9 alone. The
    // fifth acknowledgement ends it with NickChanged.
    EXPECT_THAT(edit.sent(), ElementsAre("13/9", "13/12", "3/4", "13/9"));
    edit.ack(kOk);
    EXPECT_THAT(edit.sink.raised(),
                ElementsAre(E::AddMeToContactList, E::AddMeToContactList, E::NickChanged));
    EXPECT_THAT(edit.sink.texts(E::AddMeToContactList), ElementsAre("3003", "4004"));
    EXPECT_EQ(edit.step(), 0);
    EXPECT_EQ(edit.writer.queuedOperations(), 0u);
}

// Checked before the edit start, so no session is left open; the next queued change starts.
TEST(ListQueue, AnIcqAddWithoutANickSendsNothing) {
    ListEdit edit(0);
    edit.writer.requestOperation(kRemove, buddy(0, "1001", "Nick", "3", "7"));
    // This add has no nick. When its turn comes it raises AddContactWithoutNick and sends nothing.
    // The queued rename then starts, with no 13/11 left unclosed.
    edit.writer.requestOperation(kAdd, buddy(0, "3003", "", "3", ""));
    edit.writer.requestOperation(kNick, buddy(0, "2002", "Renamed", "3", "9"));
    edit.sent();
    edit.ack(kOk);
    edit.ack(kOk);
    // The removal's session close, 13/12, is not followed by 3/4 here, unlike the add's.
    EXPECT_THAT(edit.sent(), ElementsAre("13/9", "13/12", "13/9"));
    EXPECT_THAT(edit.sink.raised(), ElementsAre(E::RemoveMeFromContactList, E::AddContactWithoutNick));
    EXPECT_EQ(edit.writer.getPendingOperation()->getOperation(), kNick);
}

// An add queued behind one for the same contact finds it stored when its turn comes.
TEST(ListQueue, ASecondAddOfTheSameContactIsRefusedWhenItsTurnComes) {
    // By its turn, the second add finds 3003 already in the list kept by ListKeepingSink. It ends
    // at once with AddContactExists.
    ListEdit edit(0);
    edit.writer.requestOperation(kAdd, buddy(0, "3003", "Carol", "3", ""));
    edit.writer.requestOperation(kAdd, buddy(0, "3003", "Carol", "3", ""));
    edit.ack(kOk);
    edit.ack(kOk);
    EXPECT_THAT(edit.sink.raised(), ElementsAre(E::AddMeToContactList, E::AddContactExists));
    EXPECT_EQ(edit.step(), 0);
}

// No group to update: nothing is sent for it, the edit session closes and the change fails.
TEST(ListQueue, AGroupUpdateForAGroupNotListedEndsTheChange) {
    struct Case {
        uint32_t operation;
        CContactElement contact;
        TrelinkEvent failure;
    };
    // The add's group is empty and the removal's group 8 was never registered, so neither group
    // can be updated.
    const Case cases[] = {{kAdd, buddy(0, "3003", "Carol", "", ""), E::AddContactStepRefused2},
                          {kRemove, buddy(0, "5005", "E", "8", "11"), E::RemoveContactStepRefused2}};
    for (const Case& c : cases) {
        ListEdit edit(0);
        edit.writer.requestOperation(c.operation, c.contact);
        edit.writer.requestOperation(kNick, buddy(0, "2002", "Renamed", "3", "9"));
        edit.sent();
        edit.ack(kOk);
        // The update is not sent. The session closes with 13/12 and the queued rename starts with
        // 13/9.
        EXPECT_THAT(edit.sent(), ElementsAre("13/12", "13/9")) << c.operation;
        EXPECT_EQ(edit.sink.raised().back(), c.failure);
        EXPECT_THAT(edit.sink.errors(), ::testing::Contains(::testing::HasSubstr("is not listed")))
            << c.operation;
        EXPECT_EQ(edit.writer.getPendingOperation()->getOperation(), kNick);
    }
}

// ---- requests and notices of other users ----

constexpr int kAim = 2;

// The body follows the SNAC header. flags is the SNAC flags value fed with it.
struct RequesterCase {
    const char* name;
    std::string body;
    uint16_t flags;
    std::string contactId; // empty: only the error log line
    int networkId = 0;
    // The id as the error log line shows it when it is dropped; empty for "uin not found".
    std::string dropped = "";
};

void PrintTo(const RequesterCase& c, std::ostream* os) {
    *os << c.name;
}

class Requester : public ::testing::TestWithParam<RequesterCase> {};

TEST_P(Requester, IsReportedByItsNormalName) {
    const RequesterCase& c = GetParam();
    const struct {
        uint16_t subtype;
        TrelinkEvent event;
        const char* method;
    } kinds[] = {{0x19, E::AuthorizationRequestReceived, "authorizationRequestReceived"},
                 {0x1C, E::UserAddYou, "userAddYou"}};
    // Each kind gets a fresh ListEdit, so the events and logs of 13/19 and 13/1C never mix.
    for (const auto& kind : kinds) {
        ListEdit edit(c.networkId);
        edit.feedSnac(0x13, kind.subtype, c.body, c.flags);
        if (!c.dropped.empty()) {
            EXPECT_THAT(edit.sink.raised(), IsEmpty());
            EXPECT_THAT(edit.sink.errors(), ElementsAre(std::string(" CAIMReader::") + kind.method +
                                                        "()= contact id \"" + c.dropped + "\" dropped  "));
        } else if (c.contactId.empty()) {
            EXPECT_THAT(edit.sink.raised(), IsEmpty());
            EXPECT_THAT(edit.sink.errors(),
                        ElementsAre(std::string(" CAIMReader::") + kind.method + "()= uin not found  "));
        } else {
            EXPECT_THAT(edit.sink.raised(), ElementsAre(kind.event));
            EXPECT_THAT(edit.sink.texts(kind.event), ElementsAre(c.contactId));
        }
    }
}

// The reason as it follows the name: a u16 length, "Let me in" (9 bytes), then a zero u16.
const std::string kReason = ofr::u16(9) + "Let me in" + ofr::u16(0);

// 13/1B: the answer to our own request, the contact, then 1 granted or 0 refused.
TEST(AuthorizationAnswer, RaisesWhetherTheRequestWasGranted) {
    // In the "refused" case the 5-byte name "10 01" is reported as "1001", so blanks are dropped
    // on ICQ too. A one-byte name length of 30 with only 4 bytes after it gives "uin not found".
    const struct {
        const char* name;
        std::string body;
        uint16_t flags;
        std::vector<TrelinkEvent> raised; // with the contact id "1001"
        std::vector<std::string> errors;
    } cases[] = {
        {"granted", ofr::u8(4) + "1001" + ofr::u8(1) + ofr::u16(0), 0, {E::AuthorizationGranted}, {}},
        {"refused", ofr::u8(5) + "10 01" + ofr::u8(0) + ofr::u16(2) + "no", 0, {E::AuthorizationRefused}, {}},
        {"after a leading block",
         ofr::u16(6) + ofr::tlv(1, ofr::u16(2)) + ofr::u8(4) + "1001" + ofr::u8(1) + ofr::u16(0),
         0x8000,
         {E::AuthorizationGranted},
         {}},
        {"no answer byte",
         ofr::u8(4) + "1001",
         0,
         {},
         {" CAIMReader::authorizationAnswerReceived()= answer not found  "}},
        {"name past the SNAC",
         ofr::u8(30) + "1001",
         0,
         {},
         {" CAIMReader::authorizationAnswerReceived()= uin not found  "}},
    };
    // A fresh ListEdit per case keeps each case's events and log lines apart.
    for (const auto& c : cases) {
        ListEdit edit(0);
        edit.feedSnac(0x13, 0x1B, c.body, c.flags);
        EXPECT_EQ(edit.sink.raised(), c.raised) << c.name;
        EXPECT_EQ(edit.sink.errors(), c.errors) << c.name;
        if (!c.raised.empty()) {
            EXPECT_THAT(edit.sink.texts(c.raised[0]), ElementsAre("1001")) << c.name;
        }
    }
}

// The cases for 13/19 and 13/1C. A leading block is a u16 length followed by that many bytes, here
// 6 for tlv(1, u16(2)). An empty name, a name past the SNAC, a name over 50 bytes, or a block past
// the SNAC each give "uin not found". Ids with control bytes or bad UTF-8 on AIM, or letters on
// ICQ, are dropped, and the log shows them escaped or lower-cased.
INSTANTIATE_TEST_SUITE_P(
    Cases, Requester,
    ::testing::Values(
        RequesterCase{"PlainName", ofr::u8(7) + "1234567" + kReason, 0, "1234567"},
        RequesterCase{"CapitalsAndBlanks", ofr::u8(9) + "Some Body" + kReason, 0, "somebody", kAim},
        RequesterCase{"Utf8NameOnAim", ofr::u8(5) + "J\xC3\xB6rg" + kReason, 0, "j\xC3\xB6rg", kAim},
        // The flag announces a block before the data, which is skipped whole.
        RequesterCase{"LeadingBlock", ofr::u16(6) + ofr::tlv(1, ofr::u16(2)) + ofr::u8(4) + "1001" + kReason,
                      0x8000, "1001"},
        // Sent without the flag, the block is known by its length's first byte:
        // a screen name is never empty.
        RequesterCase{"LeadingBlockWithoutFlag",
                      ofr::u16(6) + ofr::tlv(1, ofr::u16(2)) + ofr::u8(4) + "1001" + kReason, 0, "1001"},
        RequesterCase{"EmptyLeadingBlockWithoutFlag", ofr::u16(0) + ofr::u8(4) + "1001" + kReason, 0, "1001"},
        RequesterCase{"EmptyName", ofr::u16(0) + ofr::u8(0) + kReason, 0, ""},
        RequesterCase{"NameRunsPastTheSnac", ofr::u8(20) + "short", 0, ""},
        RequesterCase{"NameLongerThan50", ofr::u8(51) + std::string(51, 'a') + kReason, 0, ""},
        RequesterCase{"BlockRunsPastTheSnac", ofr::u16(40) + "xx", 0x8000, ""},
        RequesterCase{"UnflaggedBlockRunsPastTheSnac", ofr::u16(40) + "xx", 0, ""},
        // A block of 256 bytes or more sent without the flag: its length's first byte is not 0,
        // and read as a name it gives "," (0x012C), no UIN.
        RequesterCase{"LongLeadingBlockWithoutFlag",
                      ofr::u16(300) + ofr::tlv(1, std::string(296, 'b')) + ofr::u8(4) + "1001" + kReason, 0,
                      "1001"},
        // Ids the host is never handed, logged escaped.
        RequesterCase{"ControlBytes", ofr::u8(3) + "\x01\n\x7F" + kReason, 0, "", kAim, "\\x01\\x0A\\x7F"},
        RequesterCase{"InvalidUtf8", ofr::u8(3) + "a\xC3(" + kReason, 0, "", kAim, "a\\xC3("},
        RequesterCase{"NotDigitsOnIcq", ofr::u8(5) + "Alice" + kReason, 0, "", 0, "alice"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
