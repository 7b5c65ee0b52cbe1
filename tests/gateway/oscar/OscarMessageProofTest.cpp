// A message to ICQ or AIM is told written once the server has shown it has it: by acknowledging it
// (4/0C, found by its cookie) or by answering the ICBM parameters request sent behind it (4/05,
// its id echoed). Against fake BOS servers that answer own-info requests with id 0 and never
// answer status changes (as a third-party AIM server does), or echo ids and answer status
// changes with updates of their own between; that acknowledge or not; and that refuse a message
// to a contact not on line. Driven through the library's exported functions on this thread's
// loop, whose clock moves only when a test advances it.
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
struct ServerKind {
    const char* name;
    bool icq;
    ofr::OwnInfoAnswers ownInfo;
    bool acknowledges;
    bool answersIcbmParams;
};

void PrintTo(const ServerKind& s, std::ostream* os) {
    *os << s.name;
}

ofr::OwnInfoAnswers ownInfoOf(ofr::OwnInfoAnswers::Ids ids, bool answersStatus, bool updateFirst) {
    ofr::OwnInfoAnswers a;
    a.ids = ids;
    a.answersStatus = answersStatus;
    a.updateFirst = updateFirst;
    return a;
}

constexpr auto kEchoed = ofr::OwnInfoAnswers::Ids::Echoed;
constexpr auto kZero = ofr::OwnInfoAnswers::Ids::Zero;

// As the third-party AIM server: every own info under id 0, status changes never answered.
const ofr::OwnInfoAnswers kThirdParty = ownInfoOf(kZero, false, false);

const ServerKind kServerKinds[] = {
    {"AimAsTheThirdPartyServer", false, kThirdParty, true, true},
    {"AimAsTheThirdPartyServerWithoutAcknowledgement", false, kThirdParty, false, true},
    {"AimAcknowledgingWithoutIcbmParameters", false, ownInfoOf(kEchoed, true, true), true, false},
    {"IcqAsTheThirdPartyServer", true, kThirdParty, true, true},
    {"IcqIdsZeroStatusAnsweredUpdatesFirstWithoutAcknowledgement", true, ownInfoOf(kZero, true, true), false,
     true},
};

// A server that shows nothing of a message: it answers own-info requests and nothing else.
const ServerKind kSilent = {"AimGivingNoProof", false, kThirdParty, false, false};

using kavio::test::InFolder;

class OscarMessageProofBase : public ::testing::Test {
protected:
    void start(const ServerKind& s) {
        kind = s;
        hostCalls = &calls;
        held = std::make_shared<ofr::HeldAnswers>();
        ofr::MessageAnswers messages;
        messages.acknowledges = s.acknowledges;
        messages.answersIcbmParams = s.answersIcbmParams;
        messages.notOnLine = {away()};
        messages.held = held;
        const std::string bosAddress = "127.0.0.1:" + num(bos.port());
        if (icq())
            ofr::scriptIcqLogin(login, bosAddress, std::string(256, '\x5A'));
        else
            ofr::scriptAimLogin(login, "4711", bosAddress, std::string(256, '\x5A'));
        ofr::scriptBos(bos,
                       {ofr::rosterReply({ofr::rosterItem("Friends", 3, 0, 1),
                                          ofr::rosterItem(buddy(), 3, 7, 0, ofr::tlv(0x131, "Buddy One")),
                                          ofr::rosterItem(away(), 3, 9, 0, ofr::tlv(0x131, "Carla Two")),
                                          ofr::visibilityItem(0x1234, 4)},
                                         0x3DFC5381)},
                       {}, ofr::MessageOfTheDay::After, s.ownInfo, messages);
        login.start();
        bos.start();
    }
    void TearDown() override {
        dllDeinit();
        hostCalls = nullptr;
    }

    bool icq() const { return kind.icq; }
    uint32_t id() const { return icq() ? 0 : 2; }
    std::string buddy() const { return icq() ? "1001" : "alice"; }
    // On the list, but not on line: the server refuses messages to it.
    std::string away() const { return icq() ? "1002" : "carla"; }
    std::string outcome(bool written, const std::string& to = "") const {
        return "messageOutcome " + num(id()) + " " + (to.empty() ? buddy() : to) + " " +
               (written ? "1" : "0");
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
        // AIM refuses at the call a message to a contact it has as offline. The other contact
        // seems to come on line too, though the server has it as not on line.
        const auto arrived = [&](const std::string& who) {
            return "status " + num(id()) + " " + who + " " + (icq() ? "2" : "1");
        };
        bos.push({{2, ofr::buddyArrived(buddy(), 0x0011)}, {2, ofr::buddyArrived(away(), 0x0011)}});
        ASSERT_TRUE(pumpUntil([&] { return count(arrived(buddy())) == 1 && count(arrived(away())) == 1; }));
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
    void send(const std::string& message, const std::string& to = "") {
        const std::string contact = to.empty() ? buddy() : to;
        ASSERT_EQ(sendMessage(id(), message.c_str(), static_cast<int32_t>(message.size()), contact.c_str(),
                              static_cast<int32_t>(contact.size())),
                  0u);
    }
    // No message fails later: the send limit passes with the outcomes as they are.
    void expectNoneFailsLater(size_t written) {
        advance(TRELINK_SEND_LIMIT_MS + 2000);
        EXPECT_EQ(count(outcome(true)), written) << ::testing::PrintToString(calls);
        EXPECT_EQ(count(outcome(false)), 0u) << ::testing::PrintToString(calls);
        EXPECT_EQ(count("disconnected " + num(id())), 0u);
    }

    ServerKind kind{};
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

class OscarMessageProof : public OscarMessageProofBase, public ::testing::WithParamInterface<ServerKind> {
protected:
    void SetUp() override { start(GetParam()); }
    // The answers the server gives about one message.
    size_t answersPerMessage() const {
        return (GetParam().acknowledges ? 1u : 0u) + (GetParam().answersIcbmParams ? 1u : 0u);
    }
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
    EXPECT_EQ(framesToBos("4/4"), kMessages + 1) << "one behind each message, and the sign-on's";
    expectNoneFailsLater(kMessages);
}

// Status changes that the server leaves unanswered, or answers, delay no message: each one after
// them is told written while the clock stands still, the second after five more changes too.
TEST_P(OscarMessageProof, AfterFiveStatusChangesAMessageIsToldWrittenAtOnce) {
    signOn();
    const uint64_t start = clock->tickMs();
    for (size_t written = 1; written <= 2; ++written) {
        for (int change = 0; change < 5; ++change)
            ASSERT_EQ(changeStatus(id(), change % 2 == 0 ? (icq() ? 5 : 0) : 1), 0u);
        send("after five status changes");
        ASSERT_TRUE(pumpUntil([&] { return count(outcome(true)) == written; }))
            << ::testing::PrintToString(calls);
    }
    EXPECT_EQ(clock->tickMs(), start);
    EXPECT_EQ(framesToBos("1/1e"), 11u) << "the sign-on's and ten changes";
    expectNoneFailsLater(2);
}

// While the server holds its answers about messages, nothing else it sends proves them: not an
// answer to a status change or an own-info update with id 0, not an acknowledgement of an unknown
// cookie, not an answer to the sign-on's ICBM parameters request or to one not asked, not an error
// for a request of no message.
TEST_P(OscarMessageProof, NoAnswerButItsOwnProvesAMessage) {
    signOn();
    held->hold();
    ASSERT_EQ(changeStatus(id(), icq() ? 2 : 0), 0u);
    send("first");
    send("second");
    ASSERT_TRUE(pumpUntil([&] { return held->kept() == 2 * answersPerMessage(); }));
    const std::string unknownCookie =
        "zzzzzzzz" + ofr::u16(1) + ofr::u8(static_cast<uint8_t>(buddy().size())) + buddy();
    pushAndSync({{2, ofr::ownInfo(0)},
                 {2, ofr::snac(0x04, 0x0C, 0, unknownCookie)},
                 {2, ofr::snac(0x04, 0x05, 0, ofr::u16(5))},
                 {2, ofr::snac(0x04, 0x05, 0x7E00FFFF, ofr::u16(5))},
                 {2, ofr::snac(0x04, 0x01, 0x00999999, ofr::u16(4))}});
    EXPECT_EQ(count(outcome(true)), 0u) << ::testing::PrintToString(calls);
    EXPECT_EQ(count(outcome(false)), 0u);

    held->release(bos);
    ASSERT_TRUE(pumpUntil([&] { return count(outcome(true)) == 2; })) << ::testing::PrintToString(calls);
    expectNoneFailsLater(2);
}

// The server refuses a message to a contact not on line: it fails at once, and the next message,
// to the buddy, is told written after it.
TEST_P(OscarMessageProof, AMessageToAContactNotOnLineFailsAtOnce) {
    signOn();
    const uint64_t start = clock->tickMs();
    send("are you there?", away());
    send("and you?");
    ASSERT_TRUE(pumpUntil([&] { return count(outcome(true)) == 1; })) << ::testing::PrintToString(calls);
    EXPECT_EQ(clock->tickMs(), start);
    const auto first = std::find_if(calls.begin(), calls.end(),
                                    [](const std::string& c) { return c.rfind("messageOutcome", 0) == 0; });
    ASSERT_NE(first, calls.end());
    EXPECT_EQ(*first, outcome(false, away()));
    advance(TRELINK_SEND_LIMIT_MS + 2000);
    EXPECT_EQ(count(outcome(false, away())), 1u) << ::testing::PrintToString(calls);
    EXPECT_EQ(count(outcome(true, away())), 0u);
    EXPECT_EQ(count(outcome(true)), 1u);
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

INSTANTIATE_TEST_SUITE_P(ServerKinds, OscarMessageProof, ::testing::ValuesIn(kServerKinds),
                         [](const auto& info) { return std::string(info.param.name); });

class OscarMessageWithoutProof : public OscarMessageProofBase {
protected:
    void SetUp() override { start(kSilent); }
};

// A server that neither acknowledges a message nor answers the request behind it, but answers
// each keep-alive's own-info request: however many of those answers come, the message is never
// told written; it fails, once, within the send limit's most.
TEST_F(OscarMessageWithoutProof, AMessageIsNeverProvenByOtherAnswersAndFails) {
    signOn();
    ASSERT_EQ(keepAlive(1), 0u);
    send("unproven");
    advance(TRELINK_SEND_MOST_MS + 2000);
    EXPECT_GE(framesToBos("1/e"), 3u) << "the keep-alives' own-info requests, each answered";
    EXPECT_EQ(count(outcome(true)), 0u) << ::testing::PrintToString(calls);
    EXPECT_EQ(count(outcome(false)), 1u) << ::testing::PrintToString(calls);
}

} // namespace
