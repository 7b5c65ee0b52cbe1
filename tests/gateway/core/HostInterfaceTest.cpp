// The exported operations' checks and results, with fake transports in this process; callbacks
// that call back into the library, dllDeinit included (run under ASan).
#include "HostInterface.h"
#include "GatewayFakes.h"
#include "OrbiListener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>

using namespace gwfake;

namespace {

bool has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

class HostInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override { record() = &host; }
    void TearDown() override {
        host.onCall = nullptr;
        api.dllDeinit();
        record() = nullptr;
    }

    void init() { ASSERT_EQ(api.dllInit(1, 0, &table, 11), 0u); }
    uint32_t start(uint32_t id, const char* login = "me", const char* password = "pw", int32_t attempts = 0) {
        return api.startTransport(id, login, static_cast<int32_t>(strlen(login)), password,
                                  static_cast<int32_t>(strlen(password)), "host", 4, 5190, 0, attempts);
    }
    void store(int id, const std::string& contactId, int status) {
        CContactElement c(id);
        c.setContactId(contactId);
        c.setNick(contactId);
        c.setStatus(status);
        c.setEventType(TrelinkEvent::AddMeToContactList);
        api.manager()->meEventReceived(c);
    }
    void group(int id, const std::string& name, const std::string& groupId) {
        CContactElement g(id);
        g.setGroupName(name);
        g.setGroupId(groupId);
        g.setEventType(TrelinkEvent::AddGroupToContactList);
        api.manager()->meEventReceived(g);
    }

    VirtualLoop loop;
    HostRecord host;
    HostCallbackTable table = recordingTable();
    FakeFactory fakes;
    CHostInterface api{[this] { return fakes.make({0, 1, 2, 3}); }};
};

TEST_F(HostInterfaceTest, InitChecksInOrder) {
    EXPECT_EQ(api.dllInit(2, 9, nullptr, 0), 1u);
    EXPECT_EQ(api.dllInit(1, 4, &table, 11), 2u);
    EXPECT_EQ(api.dllInit(1, -1, &table, 11), 2u);
    EXPECT_EQ(api.dllInit(1, 0, &table, 10), 3u);
    EXPECT_EQ(api.dllInit(1, 0, nullptr, 11), 12u);
    EXPECT_FALSE(api.initialised());
    EXPECT_EQ(api.dllDeinit(), 0u);
    init();
    COrbiListener* first = api.listener();
    EXPECT_EQ(api.dllInit(1, 3, &table, 11), 0u);
    EXPECT_EQ(api.listener(), first);
    EXPECT_EQ(first->getLogMode(), 0);
}

// A host of eleven slots is never asked for a twelfth, even when its table has one; a host of
// twelve hears authorization requests with the contact's name there instead of in slot 7.
TEST_F(HostInterfaceTest, TheNamedAuthorizationRequestIsHeardOnlyFromATableOfTwelve) {
    table.authorizationRequestNamed = [](uint32_t id, const char* c, int32_t cl, const char* n, int32_t nl) {
        put("authorizationRequestNamed " + std::to_string(id) + " " + text(c, cl) + " " + text(n, nl));
    };
    EXPECT_EQ(api.dllInit(1, 0, &table, 14), 3u);
    struct Case {
        int32_t count;
        const char* nick;
        const char* heard;
    };
    for (const Case& c : {Case{11, "Carol C", "authorizationRequest 1 carol@example.com"},
                          Case{12, "Carol C", "authorizationRequestNamed 1 carol@example.com Carol C"},
                          Case{12, "", "authorizationRequestNamed 1 carol@example.com carol@example.com"}}) {
        SCOPED_TRACE(c.count);
        host.calls.clear();
        ASSERT_EQ(api.dllInit(1, 0, &table, c.count), 0u);
        CContactElement asker(1);
        asker.setContactId("carol@example.com");
        asker.setNick(c.nick);
        asker.setEventType(TrelinkEvent::AuthorizationRequestReceived);
        api.manager()->meEventReceived(asker);
        EXPECT_EQ(host.calls, std::vector<std::string>{c.heard});
        api.dllDeinit();
    }
}

// Notice 14, the sign-on through, is new to hosts of thirteen callbacks: one of eleven or twelve
// hears the connected notice and nothing of the sign-on, even when its table has every slot.
TEST_F(HostInterfaceTest, OnlyAHostOfThirteenHearsThatTheSignOnIsThrough) {
    fakes.onStart = [](FakeTransport& t) {
        t.beginSignOn();
        CEventElement connected(t.id(), TrelinkEvent::TransportConnected);
        t.raise(connected);
    };
    for (const int32_t count : {11, 12, 13}) {
        SCOPED_TRACE(count);
        ASSERT_EQ(api.dllInit(1, 0, &table, count), 0u);
        ASSERT_EQ(start(0), 0u);
        fakes.live[0]->completeSignOn();
        loop.run(CTransportManager::kCheckInterval + 10);
        const std::vector<std::string> heard =
            count == 13 ? std::vector<std::string>{"transportConnected 0", "notice 0 14"}
                        : std::vector<std::string>{"transportConnected 0"};
        EXPECT_EQ(host.calls, heard);
        api.dllDeinit();
        host.calls.clear();
    }
}

TEST_F(HostInterfaceTest, NotInitialisedGives7AfterEarlierChecks) {
    EXPECT_EQ(start(0), 7u);
    EXPECT_EQ(api.startTransport(0, nullptr, 0, "p", 1, "h", 1, 1, 0, 0), 12u);
    EXPECT_EQ(api.startTransport(4, "l", 1, "p", 1, "h", 1, 1, 0, 0), 10u);
    EXPECT_EQ(api.stopTransport(0), 7u);
    EXPECT_EQ(api.stopTransport(4), 10u);
    EXPECT_EQ(api.getTransportState(0), 7u);
    EXPECT_EQ(api.isTransportStarted(0), 0u);
    EXPECT_EQ(api.sendMessage(0, "t", 1, "c", 1), 7u);
    EXPECT_EQ(api.changeStatus(0, 0), 7u);
    EXPECT_EQ(api.addUser(9, "c", 1, "n", 1), 7u); // addUser tests this before the id
    EXPECT_EQ(api.removeUser(0, "c", 1), 7u);
    EXPECT_EQ(api.authorizationAnswer(0, "c", 1, 1), 7u);
    EXPECT_EQ(api.changeNick(0, "c", 1, "n", 1), 7u);
    EXPECT_EQ(api.addUserToIgnorList(0, "c", 1), 7u);
    EXPECT_EQ(api.removeUserFromIgnorList(0, "c", 1), 7u);
    EXPECT_EQ(api.keepAlive(1), 7u);
    EXPECT_EQ(api.processEvents(0), 7u);
    EXPECT_EQ(api.eventHandle(), -1);
}

TEST_F(HostInterfaceTest, StartTransportChecks) {
    init();
    struct Case {
        uint32_t id;
        const char *login, *password, *hostName;
        int32_t loginLength, port, status, attempts;
        uint32_t result;
    };
    const Case cases[] = {
        {0, "me", nullptr, "h", 2, 1, 0, 0, 12}, {4, "me", "pw", "h", 2, 1, 0, 0, 10},
        {0, "me", "pw", "h", 2, 1, 8, 0, 10},    {0, "me", "pw", "h", 2, -1, 0, 0, 10},
        {0, "me", "pw", "h", 2, 1, 0, -1, 10},   {0, "login", "pw", "h", 4, 1, 0, 0, 13},
        {0, "", "pw", "h", 0, 1, 0, 0, 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(api.startTransport(c.id, c.login, c.loginLength, c.password, c.password ? 2 : 0, c.hostName,
                                     1, c.port, c.status, c.attempts),
                  c.result)
            << c.login << " " << c.port << " " << c.status;
    }
    EXPECT_EQ(api.startTransport(0, "me", 2, "", 0, "h", 1, 1, 0, 0), 10u);
    EXPECT_EQ(fakes.journal->made, 0);
    // A stated length beyond the text is accepted; only the text is read.
    EXPECT_EQ(api.startTransport(0, "me", 1000, "pw", 2, "h", 1, 0, 0, 0), 0u);
    EXPECT_EQ(fakes.live[0]->settings().getLogin(), "me");
    EXPECT_EQ(start(0), 8u);
    EXPECT_EQ(api.stopTransport(0), 0u);
    EXPECT_EQ(start(0), 0u);
}

TEST_F(HostInterfaceTest, StatesThroughTheExports) {
    init();
    EXPECT_EQ(api.getTransportState(3), 3u);
    EXPECT_EQ(api.stopTransport(3), 0u);
    EXPECT_EQ(api.getTransportState(3), 2u);
    EXPECT_EQ(start(3), 0u);
    EXPECT_EQ(api.getTransportState(3), 0u);
    EXPECT_EQ(api.isTransportStarted(3), 1u);
    CEventElement connected(3, TrelinkEvent::TransportConnected);
    fakes.live[3]->raise(connected);
    EXPECT_EQ(api.getTransportState(3), 1u);
    EXPECT_EQ(api.getTransportState(4), 10u);
    EXPECT_EQ(api.isTransportStarted(4), 0u);
}

TEST_F(HostInterfaceTest, ChangeStatusTable) {
    init();
    struct Case {
        uint32_t id;
        int32_t status;
        uint32_t result;
    };
    const Case cases[] = {{2, 2, 10}, {2, 1, 0}, {1, 4, 0},  {1, 3, 10}, {0, 7, 10},
                          {3, 7, 10}, {3, 6, 0}, {4, 0, 10}, {0, 8, 10}, {0, -1, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(api.changeStatus(c.id, c.status), c.result) << c.id << "/" << c.status;
    start(1);
    EXPECT_EQ(api.changeStatus(1, 4), 0u);
    EXPECT_TRUE(has(fakes.journal->calls, "1:changeStatus 4"));
}

TEST_F(HostInterfaceTest, ContactOperations) {
    init();
    // Not started: 7 after the text checks.
    EXPECT_EQ(api.sendMessage(1, "hi", 2, "bob", 3), 7u);
    EXPECT_EQ(api.sendMessage(1, "hi", 1, "bob", 3), 13u);
    EXPECT_EQ(api.sendMessage(1, "", 0, "bob", 3), 10u);
    EXPECT_EQ(api.sendMessage(1, nullptr, 0, "bob", 3), 12u);
    start(1);
    start(0);
    store(1, "bob", 0);
    store(0, "ann", 0);
    host.calls.clear();
    EXPECT_EQ(api.sendMessage(1, "hi", 2, "eve", 3), 0u);
    EXPECT_EQ(api.sendMessage(1, "hi", 2, "bob", 3), 9u); // offline on MSN
    EXPECT_EQ(api.sendMessage(0, "hi", 2, "ann", 3), 0u); // offline is fine on ICQ
    loop.turn();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"notice 1 4", "notice 1 4"}));
    EXPECT_TRUE(has(fakes.journal->calls, "0:sendMessage ann hi"));

    host.calls.clear();
    EXPECT_EQ(api.addUser(1, "bob", 3, "", 0), 0u); // already stored
    EXPECT_EQ(host.calls, std::vector<std::string>{"notice 1 1"});
    EXPECT_EQ(api.addUser(1, "carl", 4, "", 0), 0u);
    EXPECT_TRUE(has(fakes.journal->calls, "1:addUser carl carl /"));
    group(1, "Work", "5");
    group(1, "Alpha", "2");
    EXPECT_EQ(api.addUser(1, "dan", 3, "Dan", 3), 0u);
    EXPECT_TRUE(has(fakes.journal->calls, "1:addUser dan Dan Alpha/2"));
    group(1, "General", "0");
    EXPECT_EQ(api.addUser(1, "eve", 3, "Eve", 3), 0u);
    EXPECT_TRUE(has(fakes.journal->calls, "1:addUser eve Eve General/0"));

    host.calls.clear();
    EXPECT_EQ(api.removeUser(1, "zed", 3), 0u);
    EXPECT_EQ(api.changeNick(1, "zed", 3, "Z", 1), 0u);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"notice 1 3", "notice 1 2"}));
    EXPECT_EQ(api.removeUser(1, "bob", 3), 0u);
    EXPECT_TRUE(has(fakes.journal->calls, "1:removeUser bob"));
    EXPECT_EQ(api.changeNick(1, "bob", 3, "Robert", 6), 0u);
    EXPECT_TRUE(has(fakes.journal->calls, "1:changeNick bob Robert"));
    EXPECT_EQ(api.listener()->getMSNContacts().PLookup("bob")->getNick(), "bob");

    start(2);
    start(3);
    EXPECT_EQ(api.changeNick(2, "x", 1, "y", 1), 9u);
    EXPECT_EQ(api.changeNick(3, "x", 1, "y", 1), 9u);
    EXPECT_EQ(api.addUserToIgnorList(0, "x", 1), 9u);
    EXPECT_EQ(api.removeUserFromIgnorList(3, "x", 1), 9u);
    EXPECT_EQ(api.addUserToIgnorList(1, "x", 1), 0u);
    EXPECT_TRUE(has(fakes.journal->calls, "1:addUserToIgnorList x"));
    EXPECT_EQ(api.authorizationAnswer(1, "x", 1, 2), 0u);
    EXPECT_EQ(api.authorizationAnswer(1, "x", 1, 0), 0u);
    EXPECT_TRUE(has(fakes.journal->calls, "1:authorizationAnswer x 13"));
    EXPECT_TRUE(has(fakes.journal->calls, "1:authorizationAnswer x 14"));
    EXPECT_EQ(api.keepAlive(1), 0u);
}

// While a transport signs on its list is not in: a message waits, also to a contact the library
// does not know yet, and goes out when the list is in; one to a contact not on it fails then. A
// full queue refuses at the call, with no notice.
TEST_F(HostInterfaceTest, AMessageSentWhileTheTransportSignsOnWaitsForTheList) {
    init();
    ASSERT_EQ(start(2), 0u);
    FakeTransport& fake = *fakes.live[2];
    fake.beginSignOn();
    EXPECT_EQ(api.sendMessage(2, "hi", 2, "alice", 5), 0u);
    EXPECT_EQ(api.sendMessage(2, "lost", 4, "nobody", 6), 0u);
    for (size_t i = 2; i < CSignOnQueue::kMostWaiting; ++i) {
        ASSERT_EQ(api.sendMessage(2, "more", 4, "alice", 5), 0u) << i;
    }
    EXPECT_EQ(api.sendMessage(2, "refused", 7, "alice", 5), 7u);
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "notice 2 4"), 0);
    EXPECT_FALSE(has(fakes.journal->calls, "2:sendMessage alice hi"));

    store(2, "alice", 0);
    fake.completeSignOn();
    loop.turn();
    const auto& sent = fakes.journal->calls;
    EXPECT_TRUE(has(sent, "2:sendMessage alice hi"));
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "2:sendMessage alice more"),
              static_cast<long>(CSignOnQueue::kMostWaiting - 2));
    EXPECT_FALSE(has(sent, "2:sendMessage alice refused"));
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "notice 2 4"), 1);

    // Signed on, an unknown contact fails at the call as ever.
    EXPECT_EQ(api.sendMessage(2, "x", 1, "nobody", 6), 0u);
    loop.turn();
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "notice 2 4"), 2);
    EXPECT_FALSE(has(sent, "2:sendMessage nobody x"));
}

// Whatever ends the wait before the list is in, each waiting message fails with its notice.
TEST_F(HostInterfaceTest, MessagesWaitingForTheSignOnFailWhenItDoesNotCome) {
    init();
    struct Case {
        const char* name;
        std::function<void(FakeTransport&)> end;
    };
    const Case cases[] = {
        {"waited too long",
         [&](FakeTransport& fake) {
             loop.run(CMessageOutcomes::kSendLimitMs);
             EXPECT_FALSE(has(host.calls, "notice 0 4")) << "not before the time";
             loop.run(10);
             // The list that comes after all finds nothing waiting.
             store(0, "1001", 0);
             fake.completeSignOn();
         }},
        {"connection lost", [](FakeTransport& fake) { fake.disconnected(1); }},
        {"login refused",
         [&](FakeTransport& fake) {
             fake.disconnected(3);
             loop.run(CTransportManager::kCheckInterval + 10);
         }},
        {"stopped by the host", [&](FakeTransport&) { api.stopTransport(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        api.stopTransport(0);
        ASSERT_EQ(start(0), 0u);
        host.calls.clear();
        fakes.live[0]->beginSignOn();
        ASSERT_EQ(api.sendMessage(0, "a", 1, "1001", 4), 0u);
        ASSERT_EQ(api.sendMessage(0, "b", 1, "1002", 4), 0u);
        c.end(*fakes.live[0]);
        loop.turn();
        EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "notice 0 4"), 2);
        EXPECT_FALSE(has(fakes.journal->calls, "0:sendMessage 1001 a"));
    }
}

// Each message the library takes has one outcome, told on a later turn by the contact the host
// named: written once its transport wrote it; failed when it was not written in time (and then
// never told again), when its connection ended first, or when its contact is not on the list. A
// host of thirteen slots hears it as messageOutcome and no notice 4; a host of fewer hears a
// notice 4 for each failure only, even when its table has the thirteenth slot, and for a contact
// not on the list of a signed-on transport inside the call, as such hosts always did. A message
// refused at the call has no outcome.
TEST_F(HostInterfaceTest, EachTakenMessageHasOneOutcome) {
    struct Case {
        int32_t count;
        std::vector<std::string> inTheCall;
        std::vector<std::string> heard;
    };
    // Connected at once, so that the sign-on deadline does not end the transport meanwhile.
    fakes.onStart = [](FakeTransport& t) {
        CEventElement connected(t.id(), TrelinkEvent::TransportConnected);
        t.raise(connected);
    };
    const std::vector<std::string> notices = {"notice 0 4", "notice 0 4", "notice 1 4", "notice 0 4"};
    const Case cases[] = {{13,
                           {},
                           {"messageOutcome 0 ann 1", "messageOutcome 0 zed 0", "messageOutcome 0 ann 0",
                            "messageOutcome 0 ann 0"}},
                          {12, {"notice 0 4"}, notices},
                          {11, {"notice 0 4"}, notices}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        ASSERT_EQ(api.dllInit(1, 0, &table, c.count), 0u);
        ASSERT_EQ(start(0), 0u);
        ASSERT_EQ(start(1), 0u);
        store(0, "ann", 0);
        store(1, "bob", 0);
        FakeTransport& icq = *fakes.live[0];
        host.calls.clear();

        ASSERT_EQ(api.sendMessage(0, "a", 1, "ann", 3), 0u);
        EXPECT_TRUE(host.calls.empty()) << "told on a later turn, not inside the call";
        ASSERT_EQ(api.sendMessage(0, "z", 1, "zed", 3), 0u);
        EXPECT_EQ(host.calls, c.inTheCall);
        EXPECT_FALSE(has(fakes.journal->calls, "0:sendMessage zed z"));
        loop.turn();

        icq.holdMessages = true;
        ASSERT_EQ(api.sendMessage(0, "late", 4, "ann", 3), 0u);
        loop.run(CMessageOutcomes::kSendLimitMs - 10);
        EXPECT_FALSE(has(host.calls, "messageOutcome 0 ann 0")) << "not before the time";
        loop.run(CMessageOutcomes::kSendLimitMs / 60);
        ASSERT_EQ(icq.held.size(), 1u);
        EXPECT_FALSE(api.manager()->messageOpen(icq.held[0]));
        api.manager()->messageOutcome(icq.held[0], true);    // the transport may not write it any more
        EXPECT_EQ(api.sendMessage(1, "b", 1, "bob", 3), 9u); // offline on MSN: refused at the call

        ASSERT_EQ(api.sendMessage(0, "lost", 4, "ann", 3), 0u);
        icq.disconnected(1);
        loop.turn();

        std::vector<std::string> heard;
        std::copy_if(
            host.calls.begin(), host.calls.end(), std::back_inserter(heard), [](const std::string& call) {
                return call.rfind("messageOutcome", 0) == 0 || call == "notice 0 4" || call == "notice 1 4";
            });
        EXPECT_EQ(heard, c.heard);
        api.dllDeinit();
    }
}

TEST_F(HostInterfaceTest, CountedTextIsNeverReadPastItsEnd) {
    init();
    start(1);
    // Exactly the bytes of the text and its zero: ASan catches any read beyond.
    auto exact = [](const char* s) {
        auto* p = new char[strlen(s) + 1];
        memcpy(p, s, strlen(s) + 1);
        return std::unique_ptr<char[]>(p);
    };
    auto text = exact("hi");
    auto contact = exact("bob");
    store(1, "bob", 1);
    EXPECT_EQ(api.sendMessage(1, text.get(), 4096, contact.get(), 4096), 0u);
    EXPECT_TRUE(has(fakes.journal->calls, "1:sendMessage bob hi"));
    EXPECT_EQ(api.addUser(1, exact("carl").get(), 1 << 20, exact("C").get(), 1 << 20), 0u);
    EXPECT_TRUE(has(fakes.journal->calls, "1:addUser carl C /"));
}

TEST_F(HostInterfaceTest, CallbackMayStopItsOwnTransport) {
    init();
    fakes.onStart = [](FakeTransport& t) {
        CEventElement connected(t.id(), TrelinkEvent::TransportConnected);
        t.raise(connected);
        CEventElement more(t.id(), TrelinkEvent::TransportConnected);
        t.raise(more); // the transport goes on after the host stopped it
    };
    host.onCall = [&](const std::string& call) {
        if (call == "transportConnected 0") {
            EXPECT_EQ(api.stopTransport(0), 0u);
        }
    };
    EXPECT_EQ(start(0), 0u);
    EXPECT_EQ(api.isTransportStarted(0), 0u);
    EXPECT_EQ(fakes.journal->deleted, 0);
    EXPECT_EQ(api.processEvents(0), 0u);
    EXPECT_EQ(fakes.journal->deleted, 1);
}

TEST_F(HostInterfaceTest, CallbackMayEndTheLibrary) {
    init();
    fakes.onStart = [](FakeTransport& t) {
        CEventElement connected(t.id(), TrelinkEvent::TransportConnected);
        t.raise(connected);
        CContactElement c(t.id());
        c.setContactId("late");
        c.setEventType(TrelinkEvent::AddMeToContactList);
        t.raise(c); // after dllDeinit: reaches nobody
    };
    host.onCall = [&](const std::string& call) {
        if (call == "transportConnected 1") {
            EXPECT_EQ(api.dllDeinit(), 0u);
        }
    };
    EXPECT_EQ(start(1), 0u);
    EXPECT_FALSE(api.initialised());
    EXPECT_TRUE(has(host.calls, "transportDisconnected 1"));
    EXPECT_FALSE(has(host.calls, "contactAdded 1 late  0"));
    EXPECT_EQ(fakes.journal->deleted, 1) << "gone once the outermost call returned";
    EXPECT_EQ(api.getTransportState(1), 7u);
    // And a new initialisation works with its new table.
    HostRecord second;
    record() = &second;
    HostCallbackTable table2 = recordingTable();
    EXPECT_EQ(api.dllInit(1, 0, &table2, 11), 0u);
    EXPECT_EQ(start(1), 0u);
    EXPECT_TRUE(has(second.calls, "transportConnected 1"));
    api.dllDeinit();
    record() = &host;
}

TEST_F(HostInterfaceTest, CallbackEndsTheLibraryDuringThePump) {
    init();
    start(2, "me", "pw", 1);
    host.onCall = [&](const std::string& call) {
        if (call == "notice 2 7")
            api.dllDeinit();
    };
    // The loss comes in the pump, as a socket's does.
    win32::EventLoop::current()->post([&] { fakes.live[2]->disconnected(1); });
    for (int i = 0; i < 300 && api.initialised(); ++i) {
        loop.clock->advance(10);
        api.processEvents(0);
    }
    EXPECT_FALSE(api.initialised());
    EXPECT_EQ(fakes.journal->made, fakes.journal->deleted);
}

TEST_F(HostInterfaceTest, TopLevelDeinitStopsAndDestroysEverything) {
    init();
    start(0);
    start(2);
    start(1);
    host.calls.clear();
    EXPECT_EQ(api.dllDeinit(), 0u);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"transportDisconnected 0", "transportDisconnected 2",
                                                    "transportDisconnected 1"}));
    EXPECT_EQ(fakes.journal->deleted, 3);
    EXPECT_EQ(api.listener(), nullptr);
}

} // namespace
