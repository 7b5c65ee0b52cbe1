// The transport manager with fake transports: starting and stopping, routing, event dispatch to
// the host, supervision in virtual time, nested calls from host callbacks, and the log.
#include "GatewayFakes.h"
#include "LogElement.h"
#include "OrbiListener.h"
#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <unistd.h>

using namespace gwfake;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

bool has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

size_t count(const std::vector<std::string>& v, const std::string& s) {
    return static_cast<size_t>(std::count(v.begin(), v.end(), s));
}

// Runs the test in a fresh working folder, where orbi.log is written.
struct InTempDir {
    kavio::test::TempDir dir;
    std::filesystem::path old = std::filesystem::current_path();
    InTempDir() { std::filesystem::current_path(dir.path()); }
    ~InTempDir() { std::filesystem::current_path(old); }
    std::string log() const { return kavio::test::readFile(dir.path() / "orbi.log"); }
};

class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override { record() = &host; }
    void TearDown() override { record() = nullptr; }

    void make(int logMode = 0, std::initializer_list<int> ids = {0, 1, 2, 3},
              int callbacks = kHostCallbacks) {
        // The old manager's transports log through the old listener as they go.
        manager.reset();
        listener = std::make_unique<COrbiListener>(&table, logMode, callbacks);
        manager = std::make_unique<CTransportManager>(listener.get(), fakes.make(ids));
    }
    void start(int id, int attempts = 0, std::string login = "me", std::string password = "pw") {
        CTransportSettings settings(id, "host", 5190, login, password, 0, attempts, 1252);
        manager->startTransport(&settings);
    }
    FakeTransport& fake(int id) { return *fakes.live[id]; }
    void raise(int id, CEventElement& element) {
        element.setNetworkId(id);
        manager->meEventReceived(element);
    }
    void addContact(int id, const std::string& contactId, int status = 1) {
        CContactElement c(id);
        c.setContactId(contactId);
        c.setNick("nick-" + contactId);
        c.setStatus(status);
        c.setEventType(TrelinkEvent::AddMeToContactList);
        raise(id, c);
    }

    InTempDir cwd;
    VirtualLoop loop;
    HostRecord host;
    HostCallbackTable table = recordingTable();
    FakeFactory fakes;
    std::unique_ptr<COrbiListener> listener;
    std::unique_ptr<CTransportManager> manager;
};

TEST_F(ManagerTest, StartStopAndStates) {
    make(1);
    EXPECT_EQ(manager->getTransportState(1), 3);
    start(1);
    EXPECT_EQ(manager->getTransportState(1), 0);
    EXPECT_TRUE(manager->isTransportStarted(1));
    EXPECT_TRUE(has(fakes.journal->calls, "1:start"));
    CEventElement connected(1, TrelinkEvent::TransportConnected);
    raise(1, connected);
    EXPECT_EQ(manager->getTransportState(1), 1);
    EXPECT_TRUE(has(host.calls, "transportConnected 1"));
    manager->stopTransport(1, false);
    EXPECT_EQ(manager->getTransportState(1), 3);
    EXPECT_TRUE(has(host.calls, "transportDisconnected 1"));
    EXPECT_FALSE(manager->isTransportStarted(1));
    // Deleted on the next turn of the loop, not inside the stop.
    EXPECT_EQ(fakes.journal->deleted, 0);
    loop.turn();
    EXPECT_EQ(fakes.journal->deleted, 1);
    const std::string log = cwd.log();
    EXPECT_NE(log.find("Starting MSN Transport...."), std::string::npos);
    EXPECT_NE(log.find("CTransportManager::meEventReceived()=__EVENT_TRANSPORT_CONNECTED"),
              std::string::npos);
    EXPECT_NE(log.find("Stopping MSN Transport...."), std::string::npos);
    EXPECT_NE(log.find("MSN Transport stopped...."), std::string::npos);
}

TEST_F(ManagerTest, StartWithoutPasswordTellsHostAndMakesNothing) {
    make(1);
    start(1, 0, "me", "");
    EXPECT_EQ(host.calls, std::vector<std::string>{"transportDisconnected 1"});
    EXPECT_EQ(manager->getTransportState(1), 3);
    EXPECT_EQ(fakes.journal->made, 0);
    EXPECT_NE(cwd.log().find("CTransportManager::meEventReceived()=__EVENT_ERT"), std::string::npos);
}

TEST_F(ManagerTest, StopOfNeverStartedTransportIsState2AndSilent) {
    make(1);
    manager->stopTransport(2, false);
    EXPECT_EQ(manager->getTransportState(2), 2);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(cwd.log(), "");
}

TEST_F(ManagerTest, TransportWithoutMakerLeavesNoState) {
    make(0, {1});
    EXPECT_FALSE(manager->canStart(0));
    start(0);
    EXPECT_EQ(manager->getTransportState(0), 3);
    EXPECT_EQ(fakes.journal->made, 0);
}

TEST_F(ManagerTest, RestartByHostKeepsOldSettingsButNewPassword) {
    make();
    start(0, 5, "me", "old");
    CEventElement connected(0, TrelinkEvent::TransportConnected);
    raise(0, connected);
    fake(0).disconnected(1);
    start(0, 9, "me2", "new");
    EXPECT_EQ(fakes.journal->made, 2);
    EXPECT_EQ(fake(0).settings().getPassword(), "new");
    EXPECT_EQ(fake(0).settings().getLogin(), "me2");
    EXPECT_EQ(fake(0).settings().getAttempts(), 5);
}

TEST_F(ManagerTest, RoutedOperationsReachTheTransport) {
    make();
    start(1);
    addContact(1, "bob");
    CMessageElement message;
    message.setNetworkId(1);
    message.getContact().setContactId("bob");
    message.setText("hi");
    manager->sendMessage(message);
    manager->changeStatus(1, 4);
    CContactElement c(1);
    c.setContactId("bob");
    c.setNick("Bob");
    manager->addUser(c);
    manager->removeUser(c);
    manager->changeNick(c);
    manager->addUserToIgnorList(c);
    manager->removeUserFromIgnorList(c);
    c.setEventType(TrelinkEvent::AuthorizationRefused);
    manager->authorizationAnswer(c);
    manager->setOption(3);
    const std::vector<std::string> expected{"1:start",
                                            "1:sendMessage bob hi",
                                            "1:changeStatus 4",
                                            "1:addUser bob Bob /",
                                            "1:removeUser bob",
                                            "1:changeNick bob Bob",
                                            "1:addUserToIgnorList bob",
                                            "1:removeUserFromIgnorList bob",
                                            "1:authorizationAnswer bob 14",
                                            "1:setOption 3"};
    EXPECT_EQ(fakes.journal->calls, expected);
}

TEST_F(ManagerTest, EmptyInputsBecomeErrorEventsEvenWhenStopped) {
    make(1);
    CMessageElement message;
    message.setNetworkId(2);
    message.getContact().setContactId("bob");
    manager->sendMessage(message);
    CContactElement empty(2);
    manager->addUser(empty);
    manager->removeUser(empty);
    // A message's outcome is told on the loop's next turn.
    loop.turn();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"notice 2 1", "notice 2 3", "notice 2 4"}));
    EXPECT_NE(cwd.log().find(" Can't send message. Message is empty."), std::string::npos);
}

TEST_F(ManagerTest, ChangeNickOnAimDoesNothing) {
    make(1);
    start(2);
    CContactElement c(2);
    c.setContactId("bob");
    c.setNick("Bob");
    const std::string before = cwd.log();
    manager->changeNick(c);
    EXPECT_EQ(cwd.log(), before);
    EXPECT_FALSE(has(fakes.journal->calls, "2:changeNick bob Bob"));
}

TEST_F(ManagerTest, OrbiUsers) {
    make();
    CContactElement a(0), b(0), c(3);
    a.setContactId("a");
    b.setContactId("b");
    c.setContactId("c");
    manager->addOrbiUser(a);
    a.setNick("second");
    manager->addOrbiUser(a);
    manager->addOrbiUser(b);
    manager->addOrbiUser(c);
    EXPECT_TRUE(manager->isOrbiUser(a));
    manager->dropOrbiUsersOfNetwork(0);
    EXPECT_FALSE(manager->isOrbiUser(a));
    EXPECT_FALSE(manager->isOrbiUser(b));
    EXPECT_TRUE(manager->isOrbiUser(c));
    EXPECT_EQ(&manager->getContactList(7), &listener->getAIMContacts());
}

// ---- dispatch ----

struct DispatchCase {
    TrelinkEvent type;
    std::string host; // expected single host call, "" for none
};

TEST_F(ManagerTest, EveryEventTypeReachesTheHostAsItShould) {
    const std::vector<DispatchCase> cases = {
        {TrelinkEvent::AddMeToContactList, "contactAdded 0 c1 n 1"},
        {TrelinkEvent::RemoveMeFromContactList, "contactRemoved 0 c1"},
        {TrelinkEvent::MessageReceived, "messageReceived 0 c1 text"},
        {TrelinkEvent::StatusChanged, "statusChanged 0 c1 1"},
        {TrelinkEvent::ConnectionFailed, "notice 0 7"},
        {TrelinkEvent::TransportConnected, "transportConnected 0"},
        {TrelinkEvent::AuthorizationFailed, "notice 0 6"},
        {TrelinkEvent::TransportDisconnected, "transportDisconnected 0"},
        {TrelinkEvent::AuthorizationRequestReceived, "authorizationRequest 0 c1"},
        {TrelinkEvent::NickChanged, "nickChanged 0 c1 n"},
        {TrelinkEvent::ConnectionFailedTalert, "notice 0 8"},
        {TrelinkEvent::UserAddedToIgnoreList, "userAddedToIgnorList 0 c1"},
        {TrelinkEvent::UserRemovedFromIgnoreList, "userRemovedFromIgnorList 0 c1"},
        {TrelinkEvent::LoggedInElsewhere, "notice 0 5"},
        {TrelinkEvent::AddContactWithoutNick, "notice 0 1"},
        {TrelinkEvent::AddContactExists, "notice 0 1"},
        {TrelinkEvent::AddContactStepRefused, "notice 0 1"},
        {TrelinkEvent::AddContactStepRefused2, "notice 0 1"},
        {TrelinkEvent::RemoveContactStepRefused, "notice 0 3"},
        {TrelinkEvent::RemoveContactStepRefused2, "notice 0 3"},
        {TrelinkEvent::NickChangeRefused, "notice 0 2"},
        {TrelinkEvent::AddContactStepRefused3, "notice 0 1"},
        {TrelinkEvent::AddUserFailed, "notice 0 1"},
        {TrelinkEvent::RemoveUserFailed, "notice 0 3"},
        {TrelinkEvent::ChangeNickFailed, "notice 0 2"},
        {TrelinkEvent::SendMessageFailed, "notice 0 4"},
        {TrelinkEvent::AddContactReplyFailed, "notice 0 1"}};
    // Every wire value, the unnamed ones and those just outside the range included.
    for (int number = kTrelinkFirstEvent - 2; number <= kTrelinkLastEvent + 1; ++number) {
        SCOPED_TRACE(number);
        const auto type = static_cast<TrelinkEvent>(number);
        host.calls.clear();
        make();
        if (type == TrelinkEvent::RemoveMeFromContactList) // removal needs a stored contact
            addContact(0, "c1");
        if (type == TrelinkEvent::StatusChanged) // the host hears of listed contacts only
            addContact(0, "c1", 0);
        host.calls.clear();
        std::unique_ptr<CEventElement> element;
        if (type == TrelinkEvent::MessageReceived) {
            auto m = std::make_unique<CMessageElement>();
            m->getContact().setContactId("c1");
            m->setText("text");
            element = std::move(m);
        } else {
            auto c = std::make_unique<CContactElement>(0);
            c->setContactId("c1");
            c->setNick("n");
            c->setStatus(1);
            element = std::move(c);
        }
        element->setEventType(type);
        raise(0, *element);
        auto it =
            std::find_if(cases.begin(), cases.end(), [&](const DispatchCase& c) { return c.type == type; });
        if (it == cases.end())
            EXPECT_TRUE(host.calls.empty());
        else
            EXPECT_EQ(host.calls, std::vector<std::string>{it->host});
    }
}

TEST_F(ManagerTest, LogLinesOfTheDispatch) {
    make(1);
    const std::vector<std::pair<TrelinkEvent, std::string>> named = {
        {TrelinkEvent::TransportConnected,
         "CTransportManager::meEventReceived()=__EVENT_TRANSPORT_CONNECTED"},
        {TrelinkEvent::UserAddYou, "CTransportManager::meEventReceived()=__EVENT_USER_ADD_YOU"},
        {TrelinkEvent::FilePartSent, "CTransportManager::meEventReceived()=__EVENT_FILE_PART_SENT"},
        {TrelinkEvent::UserFound, "CTransportManager::meEventReceived()=__EVENT_USER_FOUND__"}};
    for (const auto& [type, line] : named) {
        CEventElement e(3, type);
        raise(3, e);
        EXPECT_THAT(cwd.log(), HasSubstr(line));
    }
    CEventElement refused(3, TrelinkEvent::AuthorizationFailed);
    raise(3, refused);
    EXPECT_NE(cwd.log().find("log>\r\n__EVENT_AUTHORIZATION_FAILED\r\n"), std::string::npos);
    const std::string before = cwd.log();
    for (int silent : {13, 14, 44, 50, 51, 59, 0, 61}) {
        CEventElement e(3, static_cast<TrelinkEvent>(silent));
        raise(3, e);
    }
    EXPECT_EQ(cwd.log(), before);
    CMessageElement failed;
    failed.setText("step refused");
    failed.setEventType(TrelinkEvent::AddContactStepRefused);
    raise(2, failed);
    EXPECT_EQ(failed.getEventType(), TrelinkEvent::AddUserFailed);
    EXPECT_NE(cwd.log().find("log>\r\nstep refused\r\n"), std::string::npos);
}

TEST_F(ManagerTest, StoresFollowTheEvents) {
    make();
    addContact(1, "bob");
    addContact(1, "bob"); // already stored: no second call
    addContact(1, "Bob"); // other case, other contact
    EXPECT_EQ(count(host.calls, "contactAdded 1 bob nick-bob 1"), 1u);
    EXPECT_EQ(listener->getMSNContacts().GetCount(), 2);

    CMessageElement m;
    m.getContact().setContactId("bob");
    m.setText("hi");
    m.setEventType(TrelinkEvent::MessageReceived);
    raise(1, m);
    EXPECT_EQ(m.getContact().getNick(), "nick-bob");
    CMessageElement stranger;
    stranger.getContact().setContactId("eve");
    stranger.setEventType(TrelinkEvent::MessageReceived);
    stranger.setText("x");
    raise(1, stranger);
    EXPECT_EQ(stranger.getContact().getNick(), "eve");
    EXPECT_TRUE(has(host.calls, "messageReceived 1 eve x"));

    CContactElement offline(1);
    offline.setContactId("bob");
    offline.setStatus(0);
    offline.setEventType(TrelinkEvent::StatusChanged);
    manager->addOrbiUser(offline);
    raise(1, offline);
    EXPECT_FALSE(manager->isOrbiUser(offline));
    EXPECT_EQ(manager->findContact("bob", 1)->getStatus(), 0);

    CContactElement renamed(1);
    renamed.setContactId("bob");
    renamed.setNick("Robert");
    renamed.setEventType(TrelinkEvent::NickChanged);
    raise(1, renamed);
    EXPECT_EQ(manager->findContact("bob", 1)->getNick(), "nick-bob");

    CEventElement down(1, TrelinkEvent::TransportDisconnected);
    raise(1, down);
    EXPECT_EQ(listener->getMSNContacts().GetCount(), 0);
    host.calls.clear();
    addContact(1, "bob");
    EXPECT_EQ(host.calls, std::vector<std::string>{"contactAdded 1 bob nick-bob 1"});

    CContactElement group(1);
    group.setGroupName("Friends");
    group.setGroupId("7");
    group.setEventType(TrelinkEvent::AddGroupToContactList);
    raise(1, group);
    std::string id;
    EXPECT_TRUE(listener->findGroup(1, "Friends", id));
    EXPECT_EQ(id, "7");
}

TEST_F(ManagerTest, NoListenerNoEventNoLog) {
    make(1);
    manager->setListener(nullptr);
    CEventElement e(1, TrelinkEvent::TransportConnected);
    manager->meEventReceived(e);
    manager->PrintLog("x");
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(cwd.log(), "");
}

// Secrets are kept out where lines are written; the manager writes every line as it is, so a
// password that is also ordinary text costs no line its meaning.
TEST_F(ManagerTest, LogLinesAreWrittenAsTheyAre) {
    for (int mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        std::filesystem::remove(cwd.dir.path() / "orbi.log");
        make(mode);
        start(0, 0, "me", "x");
        CLogElement line(CEventElement(0), "SNAC 0x0002 from me");
        line.setEventType(TrelinkEvent::Log);
        fake(0).raise(line);
        CLogElement error(CEventElement(0), "failed 0x0001");
        error.setEventType(TrelinkEvent::ErrorLog);
        fake(0).raise(error);
        manager.reset();
        const std::string log = cwd.log();
        EXPECT_THAT(log, HasSubstr("SNAC 0x0002 from me"));
        EXPECT_THAT(log, HasSubstr("failed 0x0001"));
        EXPECT_THAT(log, Not(HasSubstr("*")));
    }
}

// ---- supervision ----

// The host hears of each loss at once; the restarts wait 2 s, then twice as long each time.
TEST_F(ManagerTest, ReconnectsWhileAttemptsLastThenGivesUp) {
    make();
    start(0, 2);
    for (const uint64_t wait : {uint64_t{2000}, uint64_t{4000}}) {
        SCOPED_TRACE(wait);
        const int made = fakes.journal->made;
        host.calls.clear();
        fake(0).disconnected(1);
        EXPECT_EQ(host.calls, std::vector<std::string>{"notice 0 7"});
        loop.run(wait - 200);
        EXPECT_EQ(fakes.journal->made, made) << "not before its time";
        loop.run(300);
        EXPECT_EQ(fakes.journal->made, made + 1);
        EXPECT_EQ(host.calls, std::vector<std::string>{"notice 0 7"});
        EXPECT_EQ(manager->getTransportState(0), 0);
    }
    // No attempt left: the next check gives up.
    host.calls.clear();
    fake(0).disconnected(1);
    loop.run(2100);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"notice 0 7", "transportDisconnected 0", "notice 0 8"}));
    EXPECT_EQ(manager->getTransportState(0), 3);
    EXPECT_EQ(fakes.journal->made, 3);
    loop.run(500);
    EXPECT_EQ(fakes.journal->deleted, 3);
}

// A transport that tells of its end again and again is ended all the same, and its host hears
// of it once.
TEST_F(ManagerTest, ARepeatedNoticeNeitherRepeatsNorPutsOffTheEnd) {
    make();
    start(0, 3);
    host.calls.clear();
    // Ten a second, for as long as the transport lives.
    for (int i = 0; i < 20 && fakes.journal->deleted == 0; ++i) {
        fake(0).disconnected(2);
        loop.run(100);
    }
    EXPECT_EQ(host.calls, (std::vector<std::string>{"notice 0 7", "transportDisconnected 0"}));
    EXPECT_EQ(manager->getTransportState(0), 3);
}

TEST_F(ManagerTest, ReasonsTwoAndThreeStopForGood) {
    struct Case {
        int id, reason;
        std::vector<std::string> atOnce, later;
    };
    const std::vector<Case> cases = {
        {0, 2, {"notice 0 7"}, {"transportDisconnected 0"}},
        {1, 3, {"notice 1 6"}, {"transportDisconnected 1"}},
        // OSCAR and Yahoo do not tell of reason 3: the next regular check finds it.
        {3, 3, {}, {"transportDisconnected 3"}},
        {3, 2, {"notice 3 7"}, {"transportDisconnected 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + "/" + std::to_string(c.reason));
        make();
        start(c.id, 5);
        host.calls.clear();
        fake(c.id).disconnected(c.reason);
        EXPECT_EQ(host.calls, c.atOnce);
        host.calls.clear();
        loop.run(c.atOnce.empty() ? 2100 : 300);
        EXPECT_EQ(host.calls, c.later);
        EXPECT_EQ(manager->getTransportState(c.id), 3);
        EXPECT_EQ(fakes.journal->made, 1) << "no restart";
        fakes.journal->made = 0;
    }
}

TEST_F(ManagerTest, KeepAlivePaceIs60And180Seconds) {
    make(1);
    // Connected, so no sign-on deadline ends them.
    fakes.onStart = [](FakeTransport& t) {
        CEventElement connected(t.id(), TrelinkEvent::TransportConnected);
        t.raise(connected);
    };
    for (int id = 0; id < 4; ++id)
        start(id);
    // A reason-2 notice shortens the deadline to 200 ms; the pace must not follow it.
    start(2);
    manager->keepAlive(1);
    fake(2).disconnected(2);
    loop.run(1000);
    const int before[4] = {fakes.journal->keepAlives[0], fakes.journal->keepAlives[1], 0,
                           fakes.journal->keepAlives[3]};
    // Align on a keep-alive round: the seconds counter belongs to the process.
    int guard = 0;
    while (fakes.journal->keepAlives[0] == before[0] && guard++ < 7000)
        loop.run(10);
    ASSERT_GT(fakes.journal->keepAlives[0], before[0]);
    const int icq = fakes.journal->keepAlives[0];
    const int msn = fakes.journal->keepAlives[1];
    // Each expiry comes one 10 ms tick after its 2000 ms deadline.
    loop.run(182000);
    EXPECT_EQ(fakes.journal->keepAlives[0] - icq, 3);
    EXPECT_EQ(fakes.journal->keepAlives[1] - msn, 1);
    EXPECT_EQ(fakes.journal->keepAlives[2], 0) << "AIM was stopped";
    manager->keepAlive(0);
    loop.run(120000);
    EXPECT_EQ(fakes.journal->keepAlives[0] - icq, 3);
    EXPECT_NE(cwd.log().find("CTransportManager::TimerExpired()"), std::string::npos);
}

// A start whose sign-on is not through when nothing has arrived for a minute is cut off at once
// and counts as lost: the host hears that the server does not answer, then of the loss, and the
// restart keeps the usual pace. That holds also for one that said connected and never completed
// its sign-on (its list never came). One that signed on in time is left alone.
TEST_F(ManagerTest, AStartWithNothingArrivingForAMinuteEndsAsLost) {
    make();
    fakes.onStart = [](FakeTransport& t) {
        if (t.id() == 0)
            return;
        t.beginSignOn();
        CEventElement connected(t.id(), TrelinkEvent::TransportConnected);
        t.raise(connected);
        if (t.id() == 2)
            t.completeSignOn();
    };
    start(0, 3);
    start(2, 3);
    start(3, 3);
    host.calls.clear();
    loop.run(CTransportManager::kSignOnLimit - 100);
    EXPECT_TRUE(host.calls.empty()) << ::testing::PrintToString(host.calls);
    loop.run(2200);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"notice 3 9", "notice 3 7", "notice 0 9", "notice 0 7"}));
    EXPECT_TRUE(fake(0).retired());
    EXPECT_TRUE(fake(3).retired());
    EXPECT_FALSE(manager->isTransportStarted(0));
    EXPECT_FALSE(manager->isTransportStarted(3));
    EXPECT_TRUE(manager->isTransportStarted(2));
    manager->changeStatus(0, 1);
    EXPECT_EQ(count(fakes.journal->calls, "0:changeStatus 1"), 0u) << "nothing reaches a cut-off transport";

    loop.run(CTransportManager::kFirstRetryDelay + 200);
    EXPECT_EQ(fakes.journal->made, 5);
    EXPECT_TRUE(manager->isTransportStarted(0));
    EXPECT_TRUE(manager->isTransportStarted(3));
    EXPECT_EQ(count(fakes.journal->calls, "0:retire"), 1u) << "cut off once";
    // The restart has a deadline of its own.
    loop.run(CTransportManager::kSignOnLimit + 2100);
    EXPECT_EQ(count(host.calls, "notice 0 9"), 2u);
}

// The sign-on's deadline follows its try's traffic: it ends once nothing has arrived for a minute
// since the later of the start and the last byte leaving, while none still leaves, and five
// minutes after the start however bytes still come. A connection that takes over, with no traffic
// of its own yet, does not put the last arrival back; a sign-on that completes while bytes still
// trickle in is through.
TEST_F(ManagerTest, ASignOnEndsAMinuteAfterItsLinkLastMovedAndAtTheMost) {
    struct Case {
        const char* name;
        // Sets the try's traffic at the given second after its start.
        std::function<void(LinkTraffic&, uint64_t now, uint64_t second)> keepUp;
        uint64_t endsAfter; // from the start
        const char* why;    // in the log
        uint64_t completesAt = 0;
    };
    const auto everyHalfMinuteUntil = [](uint64_t last) {
        return [last](LinkTraffic& t, uint64_t now, uint64_t s) {
            if (s % 30 == 0 && s <= last)
                t.lastArrival = now;
        };
    };
    constexpr uint64_t kMinute = CTransportManager::kSignOnLimit;
    constexpr uint64_t kMost = CTransportManager::kSignOnMost;
    const Case cases[] = {
        {"nothing", [](LinkTraffic&, uint64_t, uint64_t) {}, kMinute, ", nothing came for a minute"},
        {"arriving for two minutes", everyHalfMinuteUntil(120), 120000 + kMinute,
         ", nothing came for a minute"},
        {"arriving all along", everyHalfMinuteUntil(1000), kMost, " within five minutes"},
        {"leaving for two minutes",
         [](LinkTraffic& t, uint64_t now, uint64_t s) {
             if (s <= 120)
                 t = {0, now, s < 120};
         },
         120000 + kMinute, ", nothing came for a minute"},
        {"a new connection after the first's answer",
         [](LinkTraffic& t, uint64_t now, uint64_t s) {
             if (s == 50)
                 t.lastArrival = now;
             if (s == 51)
                 t = {};
         },
         50000 + kMinute, ", nothing came for a minute"},
        {"completing while bytes trickle", everyHalfMinuteUntil(1000), 0, "", 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(cwd.dir.path() / "orbi.log");
        make(1, {0, 1, 2, 3}, kHostCallbacksWithOutcome);
        fakes.onStart = [](FakeTransport& t) {
            t.beginSignOn();
            CEventElement connected(t.id(), TrelinkEvent::TransportConnected);
            t.raise(connected);
        };
        const uint64_t begun = loop.clock->tickMs();
        start(0, 3);
        host.calls.clear();
        FakeTransport& tried = fake(0);
        for (uint64_t second = 1; second <= 400 && !has(host.calls, "notice 0 9"); ++second) {
            loop.run(1000);
            c.keepUp(tried.linkTraffic, loop.clock->tickMs(), second);
            if (second == c.completesAt)
                tried.completeSignOn();
        }
        if (c.completesAt != 0) {
            EXPECT_EQ(host.calls, std::vector<std::string>{"notice 0 14"});
            EXPECT_TRUE(manager->isTransportStarted(0));
            continue;
        }
        ASSERT_TRUE(has(host.calls, "notice 0 9"));
        const uint64_t endedAfter = loop.clock->tickMs() - begun;
        EXPECT_GE(endedAfter, c.endsAfter);
        EXPECT_LE(endedAfter, c.endsAfter + CTransportManager::kCheckInterval + 1000);
        EXPECT_EQ(host.calls, (std::vector<std::string>{"notice 0 9", "notice 0 7"}));
        EXPECT_TRUE(tried.retired());
        EXPECT_THAT(cwd.log(), HasSubstr(std::string("AIM Transport: not signed on") + c.why));
    }
}

// A try whose sign-on is not through counts as failed: a server that says hello and then nothing
// is tried again after the first wait, then twice as long each time up to the most, each wait
// counted from the loss notice, where the host counts its hint's wait from. Only a sign-on that
// goes through (told to a host of thirteen callbacks as notice 14) brings the wait back.
TEST_F(ManagerTest, AHelloAloneLeavesTheWaitGrowingUntilASignOnGoesThrough) {
    make(0, {0, 1, 2, 3}, kHostCallbacksWithOutcome);
    bool listComes = false;
    fakes.onStart = [&](FakeTransport& t) {
        t.beginSignOn();
        CEventElement connected(t.id(), TrelinkEvent::TransportConnected);
        t.raise(connected);
        if (listComes)
            t.completeSignOn();
    };
    const auto untilTheNextLoss = [&] {
        const size_t losses = count(host.calls, "notice 0 7");
        for (int i = 0; i < 10000 && count(host.calls, "notice 0 7") == losses; ++i)
            loop.run(10);
    };
    // From now, a loss notice just heard, to the next start.
    const auto waitForTheRestart = [&] {
        const int made = fakes.journal->made;
        uint64_t waited = 0;
        while (fakes.journal->made == made && waited <= 2 * CTransportManager::kMostRetryDelay) {
            loop.run(10);
            waited += 10;
        }
        return waited;
    };
    // The wait after the nth failed try in a row, as trelink.h states it.
    const auto stated = [](int failed) {
        uint64_t wait = TRELINK_FIRST_RETRY_MS;
        for (int i = 1; i < failed; ++i)
            wait = std::min<uint64_t>(wait * 2, TRELINK_MOST_RETRY_MS);
        return wait;
    };
    start(0, 100);
    for (int failed = 1; failed <= 7; ++failed) {
        SCOPED_TRACE(failed);
        untilTheNextLoss();
        // The last restart's list comes.
        listComes = failed == 7;
        const uint64_t waited = waitForTheRestart();
        EXPECT_GE(waited, stated(failed));
        EXPECT_LE(waited, stated(failed) + 20) << "the timer's tick late at most";
    }
    EXPECT_EQ(count(host.calls, "notice 0 9"), 7u) << "each try ran out of time";
    EXPECT_EQ(count(host.calls, "notice 0 14"), 1u) << "the last restart's only";

    EXPECT_EQ(host.calls.back(), "notice 0 14");
    fake(0).failLink(LinkFailure::Quiet);
    const uint64_t waited = waitForTheRestart();
    EXPECT_GE(waited, stated(1));
    EXPECT_LE(waited, stated(1) + 20);
}

// A connection whose socket said why it failed: the host hears why, then of the loss, and the
// restart follows as after any loss. A failure without a reason is told as the loss alone, and a
// host that stops the transport on hearing why hears of no loss and sees no restart.
TEST_F(ManagerTest, ALinkFailureIsToldBeforeTheLoss) {
    make();
    struct Case {
        LinkFailure why;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {LinkFailure::NameNotFound, {"notice 0 10", "notice 0 7"}},
        {LinkFailure::Refused, {"notice 0 11", "notice 0 7"}},
        {LinkFailure::Quiet, {"notice 0 12", "notice 0 7"}},
        {LinkFailure::Closed, {"notice 0 13", "notice 0 7"}},
        {LinkFailure::Other, {"notice 0 7"}},
    };
    start(0, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.why));
        host.calls.clear();
        const int made = fakes.journal->made;
        fake(0).failLink(c.why);
        EXPECT_EQ(host.calls, c.told);
        loop.run(CTransportManager::kMostRetryDelay + 2100);
        EXPECT_EQ(fakes.journal->made, made + 1) << "restarted";
    }

    host.onCall = [&](const std::string& call) {
        if (call == "notice 0 11")
            manager->stopTransport(0, false);
    };
    host.calls.clear();
    const int made = fakes.journal->made;
    fake(0).failLink(LinkFailure::Refused);
    loop.run(CTransportManager::kMostRetryDelay + 2100);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"notice 0 11", "transportDisconnected 0"}));
    EXPECT_EQ(fakes.journal->made, made);
}

// A host that stops the transport at the first notice hears of no loss and sees no restart.
TEST_F(ManagerTest, AStopAtTheUnansweredNoticeEndsTheTransport) {
    make();
    start(0, 3);
    host.onCall = [&](const std::string& call) {
        if (call == "notice 0 9")
            manager->stopTransport(0, false);
    };
    loop.run(CTransportManager::kSignOnLimit + 6100);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"notice 0 9", "transportDisconnected 0"}));
    EXPECT_EQ(fakes.journal->made, 1);
    EXPECT_EQ(manager->getTransportState(0), 3);
}

// Each message's deadline reads its own network's traffic: with ICQ still receiving and MSN quiet,
// MSN's message fails a minute after it was sent while ICQ's waits, until the most.
TEST_F(ManagerTest, AQuietNetworksMessageFailsWhileAReceivingNetworksWaits) {
    make(0, {0, 1, 2, 3}, kHostCallbacksWithOutcome);
    fakes.onStart = [](FakeTransport& t) {
        CEventElement connected(t.id(), TrelinkEvent::TransportConnected);
        t.raise(connected);
        t.holdMessages = true;
    };
    start(0);
    start(1);
    addContact(0, "ann");
    addContact(1, "bob");
    const auto send = [&](int id, const std::string& to) {
        CMessageElement message;
        message.setNetworkId(id);
        message.getContact().setContactId(to);
        message.setText("hi");
        manager->sendMessage(message);
    };
    const uint64_t sent = loop.clock->tickMs();
    send(0, "ann");
    send(1, "bob");
    host.calls.clear();
    const auto failedAfter = [&](const std::string& outcome) {
        while (!has(host.calls, outcome) && loop.clock->tickMs() - sent < 2 * CMessageOutcomes::kSendMostMs) {
            loop.run(1000);
            // A byte comes on ICQ every 20 s.
            if ((loop.clock->tickMs() - sent) % 20000 == 0)
                fake(0).linkTraffic.lastArrival = loop.clock->tickMs();
        }
        return loop.clock->tickMs() - sent;
    };
    const uint64_t msn = failedAfter("messageOutcome 1 bob 0");
    EXPECT_GE(msn, CMessageOutcomes::kSendLimitMs);
    EXPECT_LE(msn, CMessageOutcomes::kSendLimitMs + 1000);
    ASSERT_EQ(fake(0).held.size(), 1u);
    EXPECT_TRUE(manager->messageOpen(fake(0).held[0])) << "ICQ still receives";
    EXPECT_FALSE(has(host.calls, "messageOutcome 0 ann 0"));
    const uint64_t icq = failedAfter("messageOutcome 0 ann 0");
    EXPECT_GE(icq, CMessageOutcomes::kSendMostMs);
    EXPECT_LE(icq, CMessageOutcomes::kSendMostMs + 1000);
}

// ---- nested calls ----

TEST_F(ManagerTest, CallbackStopsTheTransportThatRaises) {
    make();
    fakes.onStart = [&](FakeTransport& t) {
        CEventElement connected(t.id(), TrelinkEvent::TransportConnected);
        t.raise(connected);
        // Still alive and usable here: deleted only on the loop's next turn.
        CContactElement c(t.id());
        c.setContactId("x");
        c.setEventType(TrelinkEvent::AddMeToContactList);
        t.raise(c);
    };
    host.onCall = [&](const std::string& call) {
        if (call == "transportConnected 3")
            manager->stopTransport(3, false);
    };
    start(3);
    EXPECT_EQ(manager->getTransportState(3), 3);
    EXPECT_TRUE(has(host.calls, "transportDisconnected 3"));
    EXPECT_EQ(fakes.journal->deleted, 0);
    EXPECT_TRUE(has(fakes.journal->calls, "3:retire"));
    loop.turn();
    EXPECT_EQ(fakes.journal->deleted, 1);
}

TEST_F(ManagerTest, CallbackStopsAtTheLossNotice) {
    make();
    start(0, 3);
    host.onCall = [&](const std::string& call) {
        if (call == "notice 0 7")
            manager->stopTransport(0, false);
    };
    fake(0).disconnected(1);
    loop.run(4100);
    EXPECT_EQ(fakes.journal->made, 1) << "no restart after the host stopped it";
    EXPECT_FALSE(manager->isTransportStarted(0));
    EXPECT_EQ(manager->getTransportState(0), 3);
}

TEST_F(ManagerTest, DestructorDeletesTransportsBeforeWhatTheyLogThrough) {
    make(1);
    start(0);
    start(1);
    manager->stopTransport(1, true); // one retired, one running
    manager.reset();
    EXPECT_EQ(fakes.journal->deleted, 2);
    EXPECT_NE(cwd.log().find("fake 0 closed"), std::string::npos);
}

} // namespace
