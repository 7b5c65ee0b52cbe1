// A message to ICQ or AIM is told written once the server has answered the own-info request sent
// behind it, matched in the order of the requests, whatever id the answer carries: against fake
// BOS servers that echo the request ids or answer with id 0 (as a third-party AIM server does),
// answer status changes with their own info, and send updates of their own between a message and
// its proof. Driven through the library's exported functions on this thread's loop, whose clock
// moves only when a test advances it.
#include "ServeUntil.h"
#include "trelink.h"

#include "EventLoop.h"
#include "FakeOscarScripts.h"
#include "StaticResolver.h"
#include "TempDir.h"
#include "VirtualClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace ofr = kavio::test::oscar;
using kavio::test::TempDir;

std::vector<std::string>* hostCalls = nullptr;

void put(const std::string& call) {
    if (hostCalls)
        hostCalls->push_back(call);
}

std::string text(const char* p, int32_t n) {
    return std::string(p, static_cast<size_t>(n));
}

std::string num(int64_t n) {
    return std::to_string(n);
}

HostCallbackTable hostTable() {
    HostCallbackTable t{};
    t.contactAdded = [](uint32_t id, const char* c, int32_t cl, const char*, int32_t, int32_t) {
        put("added " + num(id) + " " + text(c, cl));
    };
    t.contactRemoved = [](uint32_t, const char*, int32_t) {};
    t.messageReceived = [](uint32_t id, const char* c, int32_t cl, const char* m, int32_t ml) {
        put("message " + num(id) + " " + text(c, cl) + " " + text(m, ml));
    };
    t.statusChanged = [](uint32_t id, const char* c, int32_t cl, int32_t s) {
        put("status " + num(id) + " " + text(c, cl) + " " + num(s));
    };
    t.transportConnected = [](uint32_t id) { put("connected " + num(id)); };
    t.transportDisconnected = [](uint32_t id) { put("disconnected " + num(id)); };
    t.authorizationRequest = [](uint32_t, const char*, int32_t) {};
    t.nickChanged = [](uint32_t, const char*, int32_t, const char*, int32_t) {};
    t.userAddedToIgnorList = [](uint32_t, const char*, int32_t) {};
    t.userRemovedFromIgnorList = [](uint32_t, const char*, int32_t) {};
    t.notice = [](uint32_t id, int32_t code) { put("notice " + num(id) + " " + num(code)); };
    t.authorizationRequestNamed = [](uint32_t, const char*, int32_t, const char*, int32_t) {};
    t.messageOutcome = [](uint32_t id, const char* c, int32_t cl, int32_t written) {
        put("messageOutcome " + num(id) + " " + text(c, cl) + " " + num(written));
    };
    return t;
}

// "family/subtype" of a channel-2 frame, "ch<n>" of any other.
std::string nameOf(const ofr::Flap& f) {
    if (f.channel != 2)
        return "ch" + num(f.channel);
    const auto s = ofr::parseSnac(f.payload);
    if (!s)
        return "?";
    char name[16];
    std::snprintf(name, sizeof name, "%x/%x", s->family, s->subtype);
    return name;
}

// One account against one kind of BOS server.
struct Setup {
    const char* name;
    bool icq;
    ofr::OwnInfoAnswers answers;
};

void PrintTo(const Setup& s, std::ostream* os) {
    *os << s.name;
}

ofr::OwnInfoAnswers answersOf(ofr::OwnInfoAnswers::Ids ids, bool answersStatus, bool updateFirst) {
    ofr::OwnInfoAnswers a;
    a.ids = ids;
    a.answersStatus = answersStatus;
    a.updateFirst = updateFirst;
    return a;
}

constexpr auto kEchoed = ofr::OwnInfoAnswers::Ids::Echoed;
constexpr auto kZero = ofr::OwnInfoAnswers::Ids::Zero;

const Setup kSetups[] = {
    {"AimIdsEchoed", false, answersOf(kEchoed, false, false)},
    {"AimIdsEchoedStatusAnsweredUpdatesFirst", false, answersOf(kEchoed, true, true)},
    {"AimIdsZeroStatusAnswered", false, answersOf(kZero, true, false)},
    {"AimIdsZeroStatusAnsweredUpdatesFirst", false, answersOf(kZero, true, true)},
    {"IcqIdsZeroStatusAnsweredUpdatesFirst", true, answersOf(kZero, true, true)},
};

using kavio::test::InFolder;

class OscarMessageProof : public ::testing::TestWithParam<Setup> {
protected:
    void SetUp() override {
        hostCalls = &calls;
        held = std::make_shared<ofr::HeldAnswers>();
        ofr::OwnInfoAnswers answers = GetParam().answers;
        answers.held = held;
        const std::string bosAddress = "127.0.0.1:" + num(bos.port());
        if (icq())
            ofr::scriptIcqLogin(login, bosAddress, std::string(256, '\x5A'));
        else
            ofr::scriptAimLogin(login, "4711", bosAddress, std::string(256, '\x5A'));
        ofr::scriptBos(bos,
                       {ofr::rosterReply({ofr::rosterItem("Friends", 3, 0, 1),
                                          ofr::rosterItem(buddy(), 3, 7, 0, ofr::tlv(0x131, "Buddy One")),
                                          ofr::visibilityItem(0x1234, 4)},
                                         0x3DFC5381)},
                       {}, ofr::MessageOfTheDay::After, answers);
        login.start();
        bos.start();
    }
    void TearDown() override {
        dllDeinit();
        hostCalls = nullptr;
    }

    bool icq() const { return GetParam().icq; }
    uint32_t id() const { return icq() ? 0 : 2; }
    std::string buddy() const { return icq() ? "1001" : "alice"; }
    std::string outcome(bool written) const {
        return "messageOutcome " + num(id()) + " " + buddy() + " " + (written ? "1" : "0");
    }

    template <class Pred>
    bool pumpUntil(Pred pred) {
        for (int i = 0; i < 4000 && !pred(); ++i)
            dllProcessEvents(5);
        return pred();
    }
    // Moves virtual time on in 10 ms steps, serving the library at each. The servers run in real
    // time, far slower than these steps: after each virtual second in which the library sent
    // something, time stands still until the servers have it and the library has read what they
    // sent back, so that a server answering within milliseconds never looks quiet for a minute.
    void advance(uint64_t ms) {
        for (uint64_t t = 10; t <= ms; t += 10) {
            clock->advance(10);
            dllProcessEvents(0);
            if (t % 1000 == 0 || t + 10 > ms)
                catchUp();
        }
    }
    void catchUp() {
        const std::string log = kavio::test::readFile(dir.file("orbi.log"));
        size_t sent = 0;
        for (size_t at = log.find("SEND PACKET"); at != std::string::npos;
             at = log.find("SEND PACKET", at + 1))
            ++sent;
        if (sent == caughtUp)
            return;
        caughtUp = sent;
        ASSERT_TRUE(pumpUntil([&] { return login.receivedCount() + bos.receivedCount() >= sent; }));
        pushAndSync();
    }
    size_t count(const std::string& call) const {
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
    }
    size_t framesToBos(const std::string& name) const {
        const auto frames = bos.received();
        return static_cast<size_t>(std::count_if(frames.begin(), frames.end(),
                                                 [&](const ofr::Flap& f) { return nameOf(f) == name; }));
    }

    // Signs on, and the buddy comes online: everything the server sent before has been read.
    void signOn() {
        ASSERT_EQ(dllInit(1, 1, &table, 13), 0u);
        const std::string account = icq() ? "123456" : "myscreen";
        const std::string password = "Pa55w0rd-x9";
        ASSERT_EQ(startTransport(id(), account.c_str(), static_cast<int32_t>(account.size()),
                                 password.c_str(), static_cast<int32_t>(password.size()), "127.0.0.1", 9,
                                 login.port(), 1, 0),
                  0u);
        ASSERT_TRUE(pumpUntil([&] {
            return count("connected " + num(id())) == 1 && framesToBos("1/11") >= 2 &&
                   (!icq() || framesToBos("15/2") >= 2);
        }));
        // AIM refuses a message to a contact it has as offline.
        const std::string arrived = "status " + num(id()) + " " + buddy() + " " + (icq() ? "2" : "1");
        bos.push({{2, ofr::buddyArrived(buddy(), 0x0011)}});
        ASSERT_TRUE(pumpUntil([&] { return count(arrived) == 1; }));
    }
    // The server pushes these frames and a message from the buddy; once the host has the message,
    // every frame before it has been read, and what those settled is told on the next turns.
    void pushAndSync(std::vector<ofr::Reply> frames = {}) {
        const std::string marker = "sync " + num(++syncs);
        frames.push_back({2, ofr::channel1Message("cookie" + num(syncs), buddy(), marker)});
        bos.push(std::move(frames));
        ASSERT_TRUE(
            pumpUntil([&] { return count("message " + num(id()) + " " + buddy() + " " + marker) == 1; }));
        for (int i = 0; i < 10; ++i)
            dllProcessEvents(0);
    }
    void send(const std::string& message) {
        ASSERT_EQ(sendMessage(id(), message.c_str(), static_cast<int32_t>(message.size()), buddy().c_str(),
                              static_cast<int32_t>(buddy().size())),
                  0u);
    }
    // No message fails later: the send limit passes with the outcomes as they are.
    void expectNoneFailsLater(size_t written) {
        advance(TRELINK_SEND_LIMIT_MS + 2000);
        EXPECT_EQ(count(outcome(true)), written) << ::testing::PrintToString(calls);
        EXPECT_EQ(count(outcome(false)), 0u) << ::testing::PrintToString(calls);
        EXPECT_EQ(count("disconnected " + num(id())), 0u);
    }

    TempDir dir;
    InFolder in{dir.path()};
    std::shared_ptr<win32::VirtualClock> clock = std::make_shared<win32::VirtualClock>();
    win32::EventLoop loop{clock, std::make_shared<win32::StaticResolver>()};
    ofr::FakeOscarServer login;
    ofr::FakeOscarServer bos;
    std::shared_ptr<ofr::HeldAnswers> held;
    std::vector<std::string> calls;
    HostCallbackTable table = hostTable();
    int syncs = 0;
    // Frames the library had logged as sent when the servers last caught up.
    size_t caughtUp = 0;
};

// 21 messages in a row, as measured against the third-party server: each is told written once.
TEST_P(OscarMessageProof, EachOfManyMessagesIsToldWrittenOnce) {
    signOn();
    constexpr size_t kMessages = 21;
    for (size_t i = 0; i < kMessages; ++i)
        send("message " + num(static_cast<int64_t>(i)));
    ASSERT_TRUE(pumpUntil([&] { return count(outcome(true)) == kMessages; }))
        << ::testing::PrintToString(calls);
    EXPECT_EQ(framesToBos("4/6"), kMessages);
    EXPECT_EQ(framesToBos("1/e"), kMessages + 1) << "one behind each message, and the sign-on's";
    expectNoneFailsLater(kMessages);
}

// While the server holds the answers to the requests behind messages, nothing it sends proves
// them: not the answer to a status change sent before them, not an update of its own between a
// message and its request, not an update with id 0 while nothing was awaited.
TEST_P(OscarMessageProof, NoAnswerProvesAMessageBeforeItsOwn) {
    signOn();
    // An update with id 0 while nothing is awaited.
    pushAndSync({{2, ofr::ownInfo(0)}});
    held->hold();
    ASSERT_EQ(changeStatus(id(), icq() ? 2 : 0), 0u);
    send("first");
    send("second");
    ASSERT_TRUE(pumpUntil([&] { return held->kept() == 2; }));
    // The status change's answer, if the server gives one, and its updates have been read.
    pushAndSync();
    EXPECT_EQ(count(outcome(true)), 0u) << ::testing::PrintToString(calls);
    EXPECT_EQ(count(outcome(false)), 0u);

    held->release(bos);
    ASSERT_TRUE(pumpUntil([&] { return count(outcome(true)) == 2; })) << ::testing::PrintToString(calls);
    expectNoneFailsLater(2);
}

// Keep-alives on: each is the channel-5 frame and an own-info request, answered, so an idle server
// stays connected; a message afterwards is still proven by its own answer.
TEST_P(OscarMessageProof, AnIdleServerStaysConnectedThroughKeepAlives) {
    signOn();
    ASSERT_EQ(keepAlive(1), 0u);
    const size_t mark = bos.receivedCount();
    advance(3 * 60000 + 2000);
    const auto frames = bos.received();
    std::vector<std::string> sent;
    for (size_t i = mark; i < frames.size(); ++i)
        sent.push_back(nameOf(frames[i]));
    EXPECT_EQ(sent, (std::vector<std::string>{"ch5", "1/e", "ch5", "1/e", "ch5", "1/e"}));
    EXPECT_EQ(count("disconnected " + num(id())), 0u) << ::testing::PrintToString(calls);
    EXPECT_EQ(bos.connections(), 1);
    EXPECT_EQ(login.connections(), 1);

    send("after the keep-alives");
    ASSERT_TRUE(pumpUntil([&] { return count(outcome(true)) == 1; })) << ::testing::PrintToString(calls);
    expectNoneFailsLater(1);
}

INSTANTIATE_TEST_SUITE_P(ServerKinds, OscarMessageProof, ::testing::ValuesIn(kSetups),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
