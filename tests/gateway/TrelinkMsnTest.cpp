// The MSN transport driven through the library's exported functions against the fake MSN
// service on loopback: dispatch, notification and switchboard servers and the Passport login
// server. The library runs on this thread's loop, whose clock moves only when a test advances it.
#include "trelink.h"

#include "EventLoop.h"
#include "FakeMsnService.h"
#include "LoopbackRelay.h"
#include "MsnTestTransports.h"
#include "PassportHosts.h"
#include "ServeUntil.h"
#include "StaticResolver.h"
#include "TempDir.h"
#include "TrelinkPump.h"
#include "VirtualClock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fms = kavio::test::msn;
using kavio::test::readFile;
using kavio::test::TempDir;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr uint32_t kMsn = 1;
// Written bytes are seen gone at a tick of a second after they left: the send limit counts from
// then.
constexpr uint64_t kLeftSeenMs = 1000;
// Virtual time within which what falls due at one deadline has all happened.
constexpr uint64_t kSettleMs = 5000;
// A switchboard the server says nothing on for this long is ended.
constexpr uint64_t kSwitchboardSilenceMs = 120000;

std::vector<std::string>* hostCalls = nullptr;
std::function<void(const std::string&)> hostReacts;

void put(const std::string& call) {
    if (hostCalls)
        hostCalls->push_back(call);
    if (hostReacts)
        hostReacts(call);
}

std::string text(const char* p, int32_t n) {
    return std::string(p, static_cast<size_t>(n));
}

HostCallbackTable hostTable() {
    HostCallbackTable t{};
    t.contactAdded = [](uint32_t, const char* c, int32_t cl, const char* n, int32_t nl, int32_t s) {
        put("added " + text(c, cl) + " " + text(n, nl) + " " + std::to_string(s));
    };
    t.contactRemoved = [](uint32_t, const char* c, int32_t cl) { put("removed " + text(c, cl)); };
    t.messageReceived = [](uint32_t, const char* c, int32_t cl, const char* m, int32_t ml) {
        put("message " + text(c, cl) + " " + text(m, ml));
    };
    t.statusChanged = [](uint32_t, const char* c, int32_t cl, int32_t s) {
        put("status " + text(c, cl) + " " + std::to_string(s));
    };
    t.transportConnected = [](uint32_t) { put("connected"); };
    t.transportDisconnected = [](uint32_t) { put("disconnected"); };
    t.authorizationRequest = [](uint32_t, const char* c, int32_t cl) { put("auth " + text(c, cl)); };
    t.nickChanged = [](uint32_t, const char* c, int32_t cl, const char* n, int32_t nl) {
        put("nick " + text(c, cl) + " " + text(n, nl));
    };
    t.userAddedToIgnorList = [](uint32_t, const char* c, int32_t cl) { put("ignored " + text(c, cl)); };
    t.userRemovedFromIgnorList = [](uint32_t, const char* c, int32_t cl) { put("unignored " + text(c, cl)); };
    t.notice = [](uint32_t, int32_t code) { put("notice " + std::to_string(code)); };
    t.messageOutcome = [](uint32_t, const char* c, int32_t cl, int32_t written) {
        put("outcome " + text(c, cl) + " " + std::to_string(written));
    };
    return t;
}

// The login host the account's domain chooses.
const std::string kLoginHost(passport::kGeneralLoginHost);

class TrelinkMsn : public ::testing::Test {
protected:
    void SetUp() override { hostCalls = &calls; }
    void TearDown() override {
        hostReacts = nullptr;
        dllDeinit();
        hostCalls = nullptr;
    }

    void serve(fms::MsnAccount account = {}) {
        service = std::make_unique<fms::FakeMsnService>(std::move(account), kLoginHost);
        msnTestPassportRoute() = {service->caPem(), {service->passportConnectTo()}};
    }
    uint32_t start(int logMode = 1, int attempts = 0, int status = 1, std::string password = {}) {
        EXPECT_EQ(dllInit(1, logMode, &table, callbackCount), 0u);
        const std::string& login = service->account.login;
        if (password.empty())
            password = service->account.password;
        return startTransport(kMsn, login.c_str(), static_cast<int32_t>(login.size()), password.c_str(),
                              static_cast<int32_t>(password.size()), "127.0.0.1", 9, service->dispatch.port(),
                              status, attempts);
    }
    // Logged in, the initial status and the challenge's answer at the server.
    void signOn(fms::MsnAccount account = {}, int logMode = 1, int attempts = 0) {
        const bool challenge = account.challenge;
        const size_t online = account.online.size();
        serve(std::move(account));
        ASSERT_EQ(start(logMode, attempts), 0u);
        ASSERT_TRUE(pumpUntil([&] {
            const auto statuses = std::count_if(
                calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("status ", 0) == 0; });
            return called("connected") && static_cast<size_t>(statuses) >= online &&
                   (!challenge || nsCount("QRY") >= 1);
        }));
    }

    template <class Pred>
    bool pumpUntil(Pred pred) {
        return kavio::test::serveUntil([&] { dllProcessEvents(5); }, pred);
    }
    void advance(uint64_t ms) {
        for (uint64_t t = 0; t < ms; t += 10) {
            clock->advance(10);
            dllProcessEvents(0);
        }
    }
    // Moves virtual time on until pred holds, at most limit, then serves until it holds: for what
    // the library does at a deadline that a fake server sees a moment later.
    template <class Pred>
    bool advanceUntil(Pred pred, uint64_t limit) {
        for (uint64_t t = 0; t < limit && !pred(); t += 10) {
            clock->advance(10);
            dllProcessEvents(0);
        }
        return pumpUntil(pred);
    }
    // Every reply to what was sent before has been handled: the server answers a status change
    // with the contacts' presence, after all earlier replies. Bob shows another state each time,
    // since the host is told only of changes.
    void syncWithServer() {
        bobBusy = !bobBusy;
        service->showAs("bob@example.com", bobBusy ? "BSY" : "AWY");
        const auto bobStatuses = [&] {
            return std::count_if(calls.begin(), calls.end(), [](const std::string& c) {
                return c.rfind("status bob@example.com ", 0) == 0;
            });
        };
        const auto before = bobStatuses();
        ASSERT_EQ(changeStatus(kMsn, 1), 0u);
        ASSERT_TRUE(pumpUntil([&] { return bobStatuses() > before; }));
    }
    size_t count(const std::string& call) const {
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
    }
    bool called(const std::string& call) const { return count(call) > 0; }
    size_t countStarting(const std::string& prefix) const {
        return static_cast<size_t>(std::count_if(
            calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }
    size_t nsCount(const std::string& verb) const {
        const auto v = service->notification.verbs(-2);
        return static_cast<size_t>(std::count(v.begin(), v.end(), verb));
    }
    // Lines of the switchboard server's connection, as "VERB id rest".
    std::vector<std::string> sbLines(int connection) const {
        std::vector<std::string> out;
        for (const auto& c : service->switchboard.received())
            if (c.connection == connection)
                out.push_back(c.line());
        return out;
    }
    size_t sendText(const std::string& to, const std::string& body) {
        return sendMessage(kMsn, body.c_str(), static_cast<int32_t>(body.size()), to.c_str(),
                           static_cast<int32_t>(to.size()));
    }
    std::string orbiLog() const { return readFile(dir.file("orbi.log")); }
    // The host's outcomes in the order told: 1 written, 0 failed.
    std::string outcomes() const {
        std::string out;
        for (const std::string& c : calls) {
            if (c.rfind("outcome ", 0) == 0)
                out += c.back();
        }
        return out;
    }
    // The bodies of the texts the switchboard server has received, in order.
    std::vector<std::string> textsAtServer() const {
        std::vector<std::string> out;
        for (const auto& m : service->switchboard.commands("MSG")) {
            if (m.word(2) == "A")
                out.push_back(m.payload.substr(m.payload.find("\r\n\r\n") + 4));
        }
        return out;
    }

    TempDir dir;
    kavio::test::InFolder in{dir.path()};
    std::shared_ptr<win32::VirtualClock> clock = std::make_shared<win32::VirtualClock>();
    win32::EventLoop loop{clock, std::make_shared<win32::StaticResolver>()};
    std::unique_ptr<fms::FakeMsnService> service;
    std::vector<std::string> calls;
    HostCallbackTable table = hostTable();
    int callbackCount = 11;
    // Bob's state at the server, busy as the account starts him; each sync turns it.
    bool bobBusy = true;
};

struct LoginCase {
    const char* what;
    bool profileMessage;
    bool dispatchCloses;
    bool challenge;
};

void PrintTo(const LoginCase& c, std::ostream* os) {
    *os << c.what;
}

class TrelinkMsnLogin : public TrelinkMsn, public ::testing::WithParamInterface<LoginCase> {};

} // namespace

TEST_P(TrelinkMsnLogin, LogsInLoadsTheListsAndAnswersTheChallenge) {
    fms::MsnAccount account;
    account.profileMessage = GetParam().profileMessage;
    account.dispatchCloses = GetParam().dispatchCloses;
    account.challenge = GetParam().challenge;
    signOn(account);

    EXPECT_THAT(service->dispatch.verbs(-2), ElementsAre("VER", "CVR", "USR"));
    std::vector<std::string> ns;
    for (const auto& c : service->notification.received())
        ns.push_back(c.verb() + " " + c.word(1) + " " + c.word(2) + " " + c.word(3));
    std::vector<std::string> expected = {"VER 1 MSNP9 MSNP8", "CVR 2 0x0419 winnt", "USR 3 TWN I",
                                         "USR 4 TWN S",       "SYN 5 0 ",           "CHG 6 NLN 268435492"};
    if (GetParam().challenge)
        expected.push_back("QRY 7 msmsgs@msnmsgr.com 32");
    EXPECT_EQ(ns, expected);
    EXPECT_EQ(service->notification.received()[3].word(4), fms::FakeMsnService::ticket());
    if (GetParam().challenge) {
        EXPECT_EQ(service->notification.commands("QRY")[0].payload, fms::kChallengeAnswer);
    }

    // The contacts reach the host before the connected event, the presence after it.
    EXPECT_THAT(calls, ElementsAre("added bob@example.com Bob B 0", "auth carol@example.com", "connected",
                                   "status bob@example.com 2"));
    EXPECT_EQ(getTransportState(kMsn), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, TrelinkMsnLogin,
    ::testing::Values(LoginCase{"every optional step", true, true, true},
                      LoginCase{"no profile message, no challenge", false, false, false}),
    [](const auto& info) { return std::string(info.param.profileMessage ? "All" : "None"); });

TEST_F(TrelinkMsn, AnEmptyListCompletesTheLogin) {
    fms::MsnAccount account;
    account.contacts.clear();
    account.online.clear();
    signOn(account);
    EXPECT_THAT(calls, ElementsAre("connected"));
    EXPECT_EQ(nsCount("CHG"), 1u);
}

// Every own status the host may start with completes the sign-on: 7, which MSN has no state for,
// goes out as online; offline, which a server may refuse or leave unanswered, ends the sign-on
// with the lists. Either way the transport stays on past the sign-on's deadline.
TEST_F(TrelinkMsn, EveryStartingStatusSignsOnAndStaysConnected) {
    struct Case {
        int status;
        bool serverAnswersStatus;
        const char* state;
    };
    for (const Case c : {Case{7, true, "NLN"}, Case{0, true, "FLN"}, Case{0, false, "FLN"}}) {
        SCOPED_TRACE(std::to_string(c.status) + (c.serverAnswersStatus ? " answered" : " unanswered"));
        fms::MsnAccount account;
        account.answerStatus = c.serverAnswersStatus;
        calls.clear();
        serve(account);
        ASSERT_EQ(start(1, 1, c.status), 0u);
        ASSERT_TRUE(pumpUntil([&] { return called("connected") && nsCount("CHG") == 1; }));
        advance(TRELINK_SIGN_ON_LIMIT_MS + 5000);
        EXPECT_EQ(service->notification.commands("CHG")[0].word(2), c.state);
        EXPECT_FALSE(called("notice 9")) << ::testing::PrintToString(calls);
        EXPECT_FALSE(called("disconnected"));
        EXPECT_EQ(getTransportState(kMsn), 1u);
        EXPECT_EQ(service->dispatch.connections(), 1);
        dllDeinit();
    }
}

TEST_F(TrelinkMsn, PresenceChangesReachTheHost) {
    signOn();
    service->notification.push(fms::msnLine({"NLN", "BRB", "bob@example.com", "Bob%20B", "0"}) +
                               fms::msnLine({"NLN", "PHN", "bob@example.com", "Bob%20B"}) +
                               fms::msnLine({"FLN", "bob@example.com"}));
    ASSERT_TRUE(pumpUntil([&] { return called("status bob@example.com 0"); }));
    EXPECT_THAT(calls, Contains("status bob@example.com 5"));
    EXPECT_THAT(calls, Contains("status bob@example.com 2"));
}

TEST_F(TrelinkMsn, AMessageOpensASwitchboardAndTwoQuickOnesShareIt) {
    signOn();
    ASSERT_EQ(sendText("bob@example.com", "first"), 0u);
    ASSERT_EQ(sendText("bob@example.com", "second \xC3\xA9"), 0u);
    ASSERT_TRUE(pumpUntil([&] { return service->switchboard.commands("MSG").size() >= 3; }));
    EXPECT_EQ(nsCount("XFR"), 1u);

    const auto lines = sbLines(0);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "USR 1 kavio.user@example.com 17262740.1050826919.32308");
    EXPECT_EQ(lines[1], "CAL 2 bob@example.com");
    const auto msgs = service->switchboard.commands("MSG");
    EXPECT_EQ(msgs[0].word(1), "3");
    EXPECT_EQ(msgs[0].word(2), "U");
    EXPECT_THAT(msgs[0].payload, HasSubstr("TypingUser: "));
    EXPECT_EQ(msgs[1].word(1), "4");
    EXPECT_EQ(msgs[1].word(2), "A");
    EXPECT_THAT(msgs[1].payload, testing::EndsWith("\r\n\r\nfirst"));
    EXPECT_THAT(msgs[2].payload, testing::EndsWith("\r\n\r\nsecond \xC3\xA9"));

    // On the open switchboard a further message goes out at once.
    ASSERT_EQ(sendText("bob@example.com", "third"), 0u);
    ASSERT_TRUE(pumpUntil([&] { return service->switchboard.commands("MSG").size() >= 4; }));
    EXPECT_EQ(nsCount("XFR"), 1u);
}

TEST_F(TrelinkMsn, ALongTextIsSplitIntoSeveralMessages) {
    signOn();
    std::string body;
    for (int i = 0; i < 900; ++i)
        body += "\xC3\xA9"; // 1800 bytes
    ASSERT_EQ(sendText("bob@example.com", body), 0u);
    ASSERT_TRUE(pumpUntil([&] { return service->switchboard.commands("MSG").size() >= 3; }));
    std::string joined;
    for (const auto& m : service->switchboard.commands("MSG")) {
        const size_t end = m.payload.find("\r\n\r\n");
        if (m.payload.find("TypingUser") == std::string::npos)
            joined += m.payload.substr(end + 4);
    }
    EXPECT_EQ(joined, body);
}

// A text is told written only when the switchboard server has acknowledged it, every part of a
// long one; a refused part, or a session that ends before the answer, fails it at once.
TEST_F(TrelinkMsn, ATextIsWrittenOnlyAtTheServersAcknowledgementOfEveryPart) {
    using fms::TextAnswer;
    std::string longText;
    for (int i = 0; i < 900; ++i)
        longText += "\xC3\xA9"; // 1800 bytes: two parts
    struct Case {
        const char* what;
        std::vector<TextAnswer> answers;
        std::string text;
        size_t parts;
        bool written;
    };
    const Case cases[] = {
        {"acknowledged", {}, "hi", 1, true},
        {"refused", {TextAnswer::Nak}, "hi", 1, false},
        {"an error reply", {TextAnswer::Error}, "hi", 1, false},
        {"the contact leaves first", {TextAnswer::Bye}, "hi", 1, false},
        {"the session ends first", {TextAnswer::Close}, "hi", 1, false},
        {"a long text, every part acknowledged", {}, longText, 2, true},
        {"a long text, its last part refused", {TextAnswer::Ack, TextAnswer::Nak}, longText, 2, false},
        {"a long text, the session ending before its last part's answer",
         {TextAnswer::Ack, TextAnswer::Close},
         longText,
         2,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fms::MsnAccount account;
        account.textAnswers = c.answers;
        callbackCount = 13;
        calls.clear();
        signOn(account);
        ASSERT_EQ(sendText("bob@example.com", c.text), 0u);
        ASSERT_TRUE(pumpUntil([&] { return countStarting("outcome ") == 1; }))
            << ::testing::PrintToString(calls);
        EXPECT_TRUE(called(std::string("outcome bob@example.com ") + (c.written ? "1" : "0")));
        const auto msgs = service->switchboard.commands("MSG");
        // The typing notice asks for no answer; every part of the text asks for one.
        ASSERT_EQ(msgs.size(), 1 + c.parts);
        EXPECT_EQ(msgs[0].word(2), "U");
        for (size_t i = 1; i < msgs.size(); ++i)
            EXPECT_EQ(msgs[i].word(2), "A");
        dllDeinit();
    }
}

// A session that goes quiet after its first text: the text is told written at the server's ACK
// and not before; the next one, left unanswered, is never told written and fails at the send
// limit after its bytes left, the session with it, so that the text after opens a new one.
TEST_F(TrelinkMsn, ATextOnAQuietSwitchboardFailsAtTheLimit) {
    fms::MsnAccount account;
    account.textAnswers = {fms::TextAnswer::Silence, fms::TextAnswer::Silence};
    callbackCount = 13;
    signOn(account);
    const auto textsAtServer = [&] { return service->switchboard.commands("MSG").size() - 1; };

    ASSERT_EQ(sendText("bob@example.com", "one"), 0u);
    ASSERT_TRUE(pumpUntil([&] { return service->switchboard.commands("MSG").size() == 2; }));
    advance(10000);
    EXPECT_EQ(countStarting("outcome "), 0u);
    service->switchboard.push(fms::msnLine({"ACK", service->switchboard.commands("MSG")[1].word(1)}));
    ASSERT_TRUE(pumpUntil([&] { return called("outcome bob@example.com 1"); }));

    ASSERT_EQ(sendText("bob@example.com", "two"), 0u);
    ASSERT_TRUE(pumpUntil([&] { return textsAtServer() == 2; }));
    advance(TRELINK_SEND_LIMIT_MS - 1000);
    EXPECT_EQ(countStarting("outcome "), 1u) << "not before the limit";
    advance(2000 + kLeftSeenMs);
    ASSERT_TRUE(pumpUntil([&] { return called("outcome bob@example.com 0"); }));
    // The session's own deadline is noted at ticks of its own: it may end a moment later.
    ASSERT_TRUE(advanceUntil([&] { return service->switchboard.openConnections() == 0; }, kSettleMs));
    EXPECT_THAT(orbiLog(), HasSubstr("no acknowledgement of a message for a minute"));
    EXPECT_THAT(orbiLog(), Not(HasSubstr("keep-alive for a minute")));

    ASSERT_EQ(sendText("bob@example.com", "three"), 0u);
    ASSERT_TRUE(pumpUntil([&] { return count("outcome bob@example.com 1") == 2; }));
    EXPECT_EQ(nsCount("XFR"), 2u);
    EXPECT_EQ(count("outcome bob@example.com 0"), 1u);
    EXPECT_FALSE(called("disconnected"));
}

// A text written just before the switchboard's silence runs out awaits its answer past it: the
// session is not ended under it (which would fail a text the server has). Once the answer has come
// the silence counts again, from then.
TEST_F(TrelinkMsn, TheSwitchboardsSilenceWaitsForATextsAnswer) {
    callbackCount = 13;
    signOn();
    ASSERT_EQ(sendText("bob@example.com", "one"), 0u);
    ASSERT_TRUE(pumpUntil([&] { return called("outcome bob@example.com 1"); }));
    advance(kSwitchboardSilenceMs - 1000);
    service->holdTextAnswers(true);
    ASSERT_EQ(sendText("bob@example.com", "two"), 0u);
    ASSERT_TRUE(pumpUntil([&] { return textsAtServer().size() == 2; }));
    advance(2000 + kLeftSeenMs);
    EXPECT_EQ(outcomes(), "1");

    service->holdTextAnswers(false);
    ASSERT_TRUE(pumpUntil([&] { return outcomes() == "11"; }));
    const uint64_t answered = clock->tickMs();
    ASSERT_TRUE(advanceUntil([&] { return service->switchboard.openConnections() == 0; },
                             kSwitchboardSilenceMs + kSettleMs));
    EXPECT_GE(clock->tickMs() - answered, kSwitchboardSilenceMs);
    EXPECT_EQ(nsCount("XFR"), 1u);
    EXPECT_EQ(outcomes(), "11");
}

// A switchboard holds at most 64 texts awaiting their answer; one past them waits for room behind
// them, so the outcomes keep the order sent. Released, the answers let the rest go in turn, and
// the refused ones (the 2nd and the 67th) are told in their places; never released, all fail at
// the send limit in order, and none past the 64 has left.
TEST_F(TrelinkMsn, TextsPastTheBoundWaitForRoomAndKeepTheirOrder) {
    constexpr int kTexts = 70;
    constexpr size_t kHeld = 64;
    for (const bool released : {true, false}) {
        SCOPED_TRACE(released ? "released" : "never released");
        fms::MsnAccount account;
        account.textAnswers.assign(kTexts, fms::TextAnswer::Ack);
        account.textAnswers[1] = fms::TextAnswer::Nak;
        account.textAnswers[66] = fms::TextAnswer::Nak;
        callbackCount = 13;
        calls.clear();
        signOn(account);
        service->holdTextAnswers(true);
        std::vector<std::string> sent;
        for (int i = 1; i <= kTexts; ++i) {
            sent.push_back("t" + std::to_string(i));
            ASSERT_EQ(sendText("bob@example.com", sent.back()), 0u);
        }
        ASSERT_TRUE(pumpUntil([&] { return textsAtServer().size() == kHeld; }));
        advance(10000);
        EXPECT_EQ(outcomes(), "");

        std::string expected;
        if (released) {
            service->holdTextAnswers(false);
            ASSERT_TRUE(pumpUntil([&] { return outcomes().size() == kTexts; }));
            expected = std::string(kTexts, '1');
            expected[1] = expected[66] = '0';
        } else {
            ASSERT_TRUE(
                advanceUntil([&] { return outcomes().size() == kTexts; }, TRELINK_SEND_LIMIT_MS + kSettleMs));
            // The session ends as lost with them (the texts written as the contact joined await
            // their answer too); then all it carried has reached the server.
            ASSERT_TRUE(advanceUntil([&] { return service->switchboard.openConnections() == 0; }, kSettleMs));
            expected = std::string(kTexts, '0');
            sent.resize(kHeld);
        }
        EXPECT_EQ(outcomes(), expected);
        EXPECT_EQ(textsAtServer(), sent);
        dllDeinit();
    }
}

namespace {

// A slow link between the client and the switchboard server: 100 bytes a second each way, paced by
// the test's virtual clock; the notification server is reached at full speed and stays idle.
class TrelinkMsnSlowSwitchboard : public TrelinkMsn {
protected:
    static constexpr int kBytesPerSecond = 100;
    static constexpr uint64_t kStepMs = 250;

    void SetUp() override {
        TrelinkMsn::SetUp();
        fms::MsnAccount account;
        account.switchboardAddress = "127.0.0.1:" + std::to_string(relay.port());
        callbackCount = 13;
        signOn(account);
        relay.forwardTo(service->switchboard.port());
        relay.setRate(kBytesPerSecond);
        ASSERT_TRUE(pumpUntil([&] { return relay.pacing() == kBytesPerSecond; }));
    }

    // Moves virtual time on until done holds, at most limit, as the relay passes its bytes.
    template <class Pred>
    uint64_t paceUntil(Pred done, uint64_t limit) {
        return kavio::test::trelink::paceUntil(*clock, relay, kStepMs, done, limit);
    }

    kavio::test::LoopbackRelay relay{0, [this] { return clock->tickMs(); }};
};

} // namespace

// A 7,000-byte text goes out in six messages over more than a minute, each acknowledged as it
// arrives. While its bytes still leave the text stays open: it is told written once, at the last
// part's acknowledgement.
TEST_F(TrelinkMsnSlowSwitchboard, ATextThatTakesOverAMinuteToLeaveIsToldWrittenOnce) {
    const std::string body(7000, 'q');
    ASSERT_EQ(sendText("bob@example.com", body), 0u);
    const std::string written = "outcome bob@example.com 1";
    const uint64_t took = paceUntil([&] { return called(written); }, TRELINK_SEND_MOST_MS);
    EXPECT_GT(took, TRELINK_SEND_LIMIT_MS);
    // Nothing more is told in another minute.
    paceUntil([] { return false; }, TRELINK_SEND_LIMIT_MS);
    EXPECT_EQ(count(written), 1u);
    EXPECT_FALSE(called("outcome bob@example.com 0"));
    EXPECT_FALSE(called("disconnected"));

    std::string arrived;
    const auto msgs = service->switchboard.commands("MSG");
    for (const auto& m : msgs) {
        if (m.word(2) == "A")
            arrived += m.payload.substr(m.payload.find("\r\n\r\n") + 4);
    }
    EXPECT_EQ(arrived, body);
}

// The contact's long message comes in slowly ahead of the answer to our text, for longer than the
// send limit: bytes keep arriving, so the text waits for its ACK and is told written.
TEST_F(TrelinkMsnSlowSwitchboard, AnAnswerBehindASlowIncomingMessageIsWaitedFor) {
    constexpr int kSlowerRate = 20;
    relay.setRate(kSlowerRate);
    ASSERT_TRUE(pumpUntil([&] { return relay.pacing() == kSlowerRate; }));
    service->holdTextAnswers(true);
    ASSERT_EQ(sendText("bob@example.com", "hi"), 0u);
    paceUntil([&] { return textsAtServer().size() == 1; }, TRELINK_SEND_LIMIT_MS);
    ASSERT_EQ(textsAtServer().size(), 1u);

    const std::string body(1500, 'w');
    const std::string incoming = fms::msnMessage("bob@example.com", "Bob%20B", fms::textPayload(body));
    ASSERT_GT(incoming.size() / kSlowerRate * 1000, TRELINK_SEND_LIMIT_MS);
    service->switchboard.push(incoming, service->switchboard.commands("MSG").back().connection);
    service->holdTextAnswers(false);
    const uint64_t took = paceUntil([&] { return countStarting("outcome ") == 1; }, TRELINK_SEND_MOST_MS);
    EXPECT_GT(took, TRELINK_SEND_LIMIT_MS);
    EXPECT_EQ(outcomes(), "1");
    EXPECT_TRUE(called("message bob@example.com " + body));
}

TEST_F(TrelinkMsn, ARefusedSwitchboardRequestFailsOnlyItsOwnConversation) {
    fms::MsnAccount account;
    account.refusedRequests = {1};
    callbackCount = 13;
    signOn(account);
    ASSERT_EQ(sendText("bob@example.com", "lost"), 0u);
    ASSERT_TRUE(pumpUntil([&] { return called("outcome bob@example.com 0"); }));
    ASSERT_EQ(sendText("bob@example.com", "kept"), 0u);
    ASSERT_TRUE(pumpUntil([&] { return called("outcome bob@example.com 1"); }));
    ASSERT_TRUE(pumpUntil([&] { return service->switchboard.commands("MSG").size() >= 2; }));
    EXPECT_THAT(service->switchboard.commands("MSG")[1].payload, testing::EndsWith("kept"));
}

// A message waits for its switchboard while the notification server does not answer the request,
// or while the contact does not join: it fails when the send limit is out, or at once when the
// connection or the switchboard is found lost, and it never leaves, even on a switchboard that
// opens later. Nothing counts as written before the contact is in the session.
TEST_F(TrelinkMsn, AMessageWaitingForItsSwitchboardFailsAndNeverLeaves) {
    struct Case {
        const char* what;
        bool requestAnswered;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"the request is never answered", false,
         [this] {
             advance(TRELINK_SEND_LIMIT_MS - 1000);
             EXPECT_FALSE(called("outcome bob@example.com 0")) << "not before the limit";
             advance(2000 + kLeftSeenMs);
         }},
        {"the connection is found lost", false, [this] { service->notification.closeClient(); }},
        {"the switchboard ends before the contact joins", true,
         [this] { service->switchboard.push(fms::msnLine({"OUT"})); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fms::MsnAccount account;
        if (c.requestAnswered)
            account.unansweredCalls = 1;
        else
            account.unansweredRequests = {1};
        callbackCount = 13;
        calls.clear();
        signOn(account, 1, 1);
        ASSERT_EQ(sendText("bob@example.com", "waiting"), 0u);
        ASSERT_TRUE(pumpUntil([&] {
            return c.requestAnswered ? !service->switchboard.commands("CAL").empty() : nsCount("XFR") == 1;
        }));
        c.end();
        ASSERT_TRUE(pumpUntil([&] { return called("outcome bob@example.com 0"); }))
            << ::testing::PrintToString(calls);
        EXPECT_EQ(count("outcome bob@example.com 0"), 1u);
        EXPECT_FALSE(called("outcome bob@example.com 1"));
        dllDeinit();
    }

    // The answer comes after all: the switchboard opens, the message stays where it failed.
    fms::MsnAccount account;
    account.unansweredRequests = {1};
    calls.clear();
    signOn(account);
    ASSERT_EQ(sendText("bob@example.com", "waiting"), 0u);
    ASSERT_TRUE(pumpUntil([&] { return nsCount("XFR") == 1; }));
    advance(TRELINK_SEND_LIMIT_MS + 1000 + kLeftSeenMs);
    ASSERT_TRUE(pumpUntil([&] { return called("outcome bob@example.com 0"); }));
    const std::string request = service->notification.commands("XFR").at(0).word(1);
    service->notification.push(fms::msnLine(
        {"XFR", request, "SB", service->switchboard.address(), "CKI", "17262740.1050826919.32308"}));
    ASSERT_TRUE(pumpUntil([&] { return !service->switchboard.commands("MSG").empty(); }));
    ASSERT_EQ(sendText("bob@example.com", "fresh"), 0u);
    ASSERT_TRUE(pumpUntil([&] { return called("outcome bob@example.com 1"); }));
    ASSERT_TRUE(pumpUntil([&] { return service->switchboard.commands("MSG").size() >= 2; }));
    for (const auto& m : service->switchboard.commands("MSG"))
        EXPECT_THAT(m.payload, Not(HasSubstr("waiting")));
    EXPECT_THAT(service->switchboard.commands("MSG").back().payload, testing::EndsWith("fresh"));
}

TEST_F(TrelinkMsn, ReceivedMessagesReachTheHostAsSent) {
    signOn();
    service->notification.push(fms::msnLine({"RNG", "11752013", service->switchboard.address(), "CKI",
                                             "849102291.520491113", "bob@example.com", "Bob%20B"}));
    ASSERT_TRUE(pumpUntil([&] { return !service->switchboard.commands("ANS").empty(); }));
    const auto ans = service->switchboard.commands("ANS")[0];
    EXPECT_EQ(ans.line(), "ANS 1 kavio.user@example.com 849102291.520491113 11752013");
    ASSERT_TRUE(pumpUntil([&] { return !service->switchboard.commands("MSG").empty(); }));

    // A typing notice, a body with a percent sign, one longer than 600 bytes, one without its
    // empty line (not delivered), and a last one.
    const std::string longBody(700, 'L');
    service->switchboard.push(
        fms::msnMessage("bob@example.com", "Bob%20B",
                        "MIME-Version: 1.0\r\nContent-Type: text/x-msmsgscontrol\r\nTypingUser: "
                        "bob@example.com\r\n\r\n\r\n") +
        fms::msnMessage("bob@example.com", "Bob%20B", fms::textPayload("50%25 \xC3\xA9")) +
        fms::msnMessage("bob@example.com", "Bob%20B", fms::textPayload(longBody)) +
        fms::msnMessage("bob@example.com", "Bob%20B", "no empty line") +
        fms::msnMessage("bob@example.com", "Bob%20B", fms::textPayload("last")));
    ASSERT_TRUE(pumpUntil([&] { return called("message bob@example.com last"); }));
    std::vector<std::string> messages;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(messages),
                 [](const std::string& c) { return c.rfind("message ", 0) == 0; });
    EXPECT_THAT(messages, ElementsAre("message bob@example.com 50%25 \xC3\xA9",
                                      "message bob@example.com " + longBody, "message bob@example.com last"));
}

TEST_F(TrelinkMsn, ABadMessageLengthEndsThatSwitchboard) {
    signOn();
    ASSERT_EQ(sendText("bob@example.com", "hi"), 0u);
    ASSERT_TRUE(pumpUntil([&] { return service->switchboard.commands("MSG").size() >= 2; }));
    service->switchboard.push(fms::msnLine({"MSG", "bob@example.com", "Bob", "12x"}));
    ASSERT_TRUE(pumpUntil([&] { return service->switchboard.openConnections() == 0; }));
    // The next message opens a new conversation.
    ASSERT_EQ(sendText("bob@example.com", "again"), 0u);
    ASSERT_TRUE(pumpUntil([&] { return nsCount("XFR") == 2; }));
}

TEST_F(TrelinkMsn, ARedirectToAnotherNotificationServerStartsTheIdsAgain) {
    fms::MsnAccount account;
    account.redirectOnce = true;
    signOn(account);
    EXPECT_THAT(service->firstNotification.verbs(-2), ElementsAre("VER", "CVR", "USR"));
    EXPECT_EQ(service->notification.received()[0].line(), "VER 1 MSNP9 MSNP8 CVR0");
}

struct EndCase {
    const char* what;
    std::string line;
    std::string notice;
    // A notice that must not come: what follows the end on the same connection is not read.
    std::string absent;
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.what;
}

class TrelinkMsnEnd : public TrelinkMsn, public ::testing::WithParamInterface<EndCase> {};

// Real servers leave the connection open after these lines: the host hears at once, and once.
TEST_P(TrelinkMsnEnd, StopsWithItsNoticeOnceAndDoesNotReconnect) {
    signOn({}, 1, 3);
    service->notification.push(GetParam().line);
    ASSERT_TRUE(pumpUntil([&] { return called(GetParam().notice); })) << ::testing::PrintToString(calls);
    ASSERT_TRUE(pumpUntil([&] { return service->notification.openConnections() == 0; }));
    advance(5000);
    EXPECT_EQ(count(GetParam().notice), 1u);
    EXPECT_EQ(count(GetParam().absent), 0u);
    EXPECT_EQ(service->dispatch.connections(), 1);
    EXPECT_EQ(isTransportStarted(kMsn), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, TrelinkMsnEnd,
    ::testing::Values(EndCase{"Out", fms::msnLine({"OUT", "OTH"}), "notice 5", "notice 6"},
                      EndCase{"Refused", fms::msnLine({"911", "9"}), "notice 6", "notice 5"},
                      EndCase{"RefusedThenOut", fms::msnLine({"911", "9"}) + fms::msnLine({"OUT", "OTH"}),
                              "notice 6", "notice 5"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(TrelinkMsn, ALostConnectionReconnectsWithAFreshObject) {
    signOn({}, 1, 2);
    service->notification.closeClient();
    ASSERT_TRUE(pumpUntil([&] { return isTransportStarted(kMsn) == 0; }));
    advance(2100);
    ASSERT_TRUE(pumpUntil([&] { return count("connected") == 2; }));
    EXPECT_EQ(service->dispatch.connections(), 2);
    // The new notification-server connection counts from 1 again.
    EXPECT_EQ(service->notification.received()[0].line(), "VER 1 MSNP9 MSNP8 CVR0");
    EXPECT_THAT(service->notification.verbs(1), Contains("VER"));
}

TEST_F(TrelinkMsn, StoppingWithAnOpenSwitchboardSaysGoodbyeOnIt) {
    signOn();
    ASSERT_EQ(sendText("bob@example.com", "hi"), 0u);
    ASSERT_TRUE(pumpUntil([&] { return service->switchboard.commands("MSG").size() >= 2; }));
    ASSERT_EQ(stopTransport(kMsn), 0u);
    ASSERT_TRUE(pumpUntil([&] { return service->switchboard.verbs(0).size() >= 6; }))
        << ::testing::PrintToString(service->switchboard.verbs()) << ::testing::PrintToString(sbLines(0));
    const auto lines = sbLines(0);
    EXPECT_EQ(lines[lines.size() - 2], "BYE 5 kavio.user@example.com");
    EXPECT_EQ(lines.back(), "OUT");
}

TEST_F(TrelinkMsn, KeepAlivesPingTheNotificationServerWithoutAnId) {
    signOn();
    ASSERT_EQ(keepAlive(1), 0u);
    advance(181000);
    ASSERT_TRUE(pumpUntil([&] { return nsCount("PNG") >= 1; }));
    ASSERT_EQ(changeStatus(kMsn, 5), 0u);
    ASSERT_TRUE(pumpUntil([&] { return nsCount("CHG") >= 2; }));
    const auto chg = service->notification.commands("CHG");
    EXPECT_EQ(chg[1].line(), "CHG 8 AWY 268435492");
    EXPECT_EQ(service->notification.commands("PNG")[0].line(), "PNG");
}

TEST_F(TrelinkMsn, ContactListRequestsAndTheirReplies) {
    signOn();
    const std::string dave = "dave@example.com";
    ASSERT_EQ(addUser(kMsn, dave.c_str(), static_cast<int32_t>(dave.size()), "Dave D", 6), 0u);
    ASSERT_TRUE(pumpUntil([&] { return called("added dave@example.com Dave D 0"); }));
    syncWithServer();
    const auto adds = service->notification.commands("ADD");
    ASSERT_EQ(adds.size(), 2u);
    EXPECT_EQ(adds[0].line(), "ADD 8 FL dave@example.com Dave%20D 1");
    EXPECT_EQ(adds[1].line(), "ADD 9 AL dave@example.com Dave%20D");
    // An allow-list add for a contact that was not blocked does not unignore it.
    EXPECT_THAT(calls, Not(Contains("unignored dave@example.com")));

    ASSERT_EQ(addUserToIgnorList(kMsn, dave.c_str(), static_cast<int32_t>(dave.size())), 0u);
    ASSERT_TRUE(pumpUntil([&] { return called("ignored dave@example.com"); }));
    syncWithServer();
    ASSERT_EQ(removeUserFromIgnorList(kMsn, dave.c_str(), static_cast<int32_t>(dave.size())), 0u);
    ASSERT_TRUE(pumpUntil([&] { return called("unignored dave@example.com"); }));

    ASSERT_EQ(removeUser(kMsn, "bob@example.com", 15), 0u);
    ASSERT_TRUE(pumpUntil([&] { return called("removed bob@example.com"); }));
}

TEST_F(TrelinkMsn, ANickChangeRemovesAndAddsBackOnEachList) {
    signOn();
    ASSERT_EQ(changeNick(kMsn, "bob@example.com", 15, "Robert", 6), 0u);
    ASSERT_TRUE(pumpUntil([&] { return service->notification.commands("ADD").size() >= 2; }));
    std::vector<std::string> sequence;
    for (const auto& c : service->notification.received())
        if (c.verb() == "REM" || c.verb() == "ADD")
            sequence.push_back(c.verb() + " " + c.word(2) + " " + c.word(4));
    // Bob is on FL (group 1) and AL: he leaves both lists and comes back to his group.
    EXPECT_THAT(sequence, ElementsAre("REM FL ", "REM AL ", "ADD FL Robert", "ADD AL Robert"));
    EXPECT_EQ(service->notification.commands("ADD")[0].word(5), "1");
}

TEST_F(TrelinkMsn, AWrongPasswordIsReportedOnceAndTheConnectionClosed) {
    serve();
    ASSERT_EQ(start(1, 3, 1, "not the password"), 0u);
    ASSERT_TRUE(pumpUntil([&] { return called("notice 6"); })) << ::testing::PrintToString(calls);
    ASSERT_TRUE(pumpUntil([&] { return service->notification.openConnections() == 0; }));
    advance(5000);
    EXPECT_EQ(count("notice 6"), 1u);
    EXPECT_EQ(service->dispatch.connections(), 1);
    EXPECT_EQ(isTransportStarted(kMsn), 0u);
}

TEST_F(TrelinkMsn, AMessageLengthBeyondTheLimitEndsTheConnection) {
    signOn({}, 1, 1);
    service->notification.push(fms::msnLine({"MSG", "Hotmail", "Hotmail", "4294967295"}));
    ASSERT_TRUE(pumpUntil([&] { return service->notification.openConnections() == 0; }));
    advance(2100);
    ASSERT_TRUE(pumpUntil([&] { return count("connected") == 2; }));
    EXPECT_EQ(count("notice 7"), 1u);
}

TEST_F(TrelinkMsn, ARepeatedAddChangesNothing) {
    signOn();
    const std::string add = fms::msnLine({"ADD", "0", "RL", "1300", "dave@example.com", "Dave"});
    service->notification.push(add + add + add);
    syncWithServer();
    EXPECT_EQ(count("auth dave@example.com"), 1u);
}

// Who added the user is asked about once per sign-on while on no allow or block list; the answer
// puts the contact on one, where the server keeps it, so the next sign-on does not ask again. The
// server's lists come with and without the optional phone numbers.
class TrelinkMsnAddedYou : public TrelinkMsn, public ::testing::WithParamInterface<bool> {};

TEST_P(TrelinkMsnAddedYou, AContactWhoAddedYouIsAskedOncePerSignOnUntilAnswered) {
    table.authorizationRequestNamed = [](uint32_t, const char* c, int32_t cl, const char* n, int32_t nl) {
        put("asks " + text(c, cl) + " " + text(n, nl));
    };
    callbackCount = 12;
    fms::MsnAccount account;
    account.phoneNumbers = GetParam();
    // Bob: forward, allow and reverse; Carol, Hal: reverse only; Dan: allowed; Eve: blocked; Fay:
    // on the user's list and no other.
    account.contacts = {"bob@example.com Bob%20B 11 1", "carol@example.com Carol%20C%20%28work%29 8",
                        "dan@example.com Dan 10",       "eve@example.com Eve 12",
                        "fay@example.com Fay 1 0",      "hal@example.com hal@example.com 8"};
    signOn(account, 1, 2);
    // Gil adds the user while signed on.
    service->addedBy("gil@example.com", "Gil%20G");
    syncWithServer();
    const std::vector<std::string> firstAsks = {"asks carol@example.com Carol C (work)",
                                                "asks hal@example.com hal@example.com",
                                                "asks gil@example.com Gil G"};
    std::vector<std::string> asks;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(asks),
                 [](const std::string& c) { return c.rfind("asks ", 0) == 0 || c.rfind("auth ", 0) == 0; });
    EXPECT_EQ(asks, firstAsks);

    // Carol is allowed, Gil blocked; Hal is left unanswered.
    ASSERT_EQ(authorizationAnswer(kMsn, "carol@example.com", 17, 1), 0u);
    ASSERT_EQ(authorizationAnswer(kMsn, "gil@example.com", 15, 0), 0u);
    syncWithServer();
    EXPECT_EQ(service->listBits("carol@example.com"), 8 | 2);
    EXPECT_EQ(service->listBits("gil@example.com"), 8 | 4);

    calls.clear();
    service->notification.closeClient();
    ASSERT_TRUE(pumpUntil([&] { return isTransportStarted(kMsn) == 0; }));
    advance(2100);
    ASSERT_TRUE(pumpUntil([&] { return called("connected"); }));
    syncWithServer();
    // Only the unanswered one is asked again.
    EXPECT_EQ(count("asks hal@example.com hal@example.com"), 1u);
    EXPECT_FALSE(called("asks carol@example.com Carol C (work)"));
    EXPECT_FALSE(called("asks gil@example.com Gil G"));
    EXPECT_EQ(service->notification.commands("SYN").size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Servers, TrelinkMsnAddedYou, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Phones" : "NoPhones"); });

// Servers tell of a contact who added the user with the list version or, some of them, without it:
// either way the contact is asked about by address and name, also when the name is an address
// itself, and the answer reaches the server's lists. A line with no address where one goes is not
// read as one, and an answer to what is no address sends nothing.
TEST_F(TrelinkMsn, AnAddedYouWithOrWithoutTheListVersionIsAskedAndAnsweredByAddress) {
    table.authorizationRequestNamed = [](uint32_t, const char* c, int32_t cl, const char* n, int32_t nl) {
        put("asks " + text(c, cl) + " " + text(n, nl));
    };
    callbackCount = 12;
    signOn();
    calls.clear();
    struct Case {
        std::string id;
        std::string nick;
        bool withVersion;
        int32_t grant;
        int listBit;
    };
    const Case cases[] = {{"t1@example.com", "T1", false, 1, 2},
                          {"t2@example.com", "T2%20Two", false, 0, 4},
                          {"t3@example.com", "T3", true, 1, 2},
                          {"t4@example.com", "T4", true, 0, 4},
                          {"t5@example.com", "t5.home@example.org", false, 1, 2},
                          {"t6@example.com", "t6.home@example.org", true, 0, 4}};
    for (const Case& c : cases)
        service->addedBy(c.id, c.nick, c.withVersion);
    service->notification.push(fms::msnLine({"ADD", "0", "RL", "T7e", "T7e"}) +
                               fms::msnLine({"ADD", "0", "RL", "1400", "T8e", "t8@example.com"}));
    syncWithServer();
    std::vector<std::string> asks;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(asks),
                 [](const std::string& c) { return c.rfind("asks ", 0) == 0; });
    EXPECT_THAT(asks,
                ElementsAre("asks t1@example.com T1", "asks t2@example.com T2 Two", "asks t3@example.com T3",
                            "asks t4@example.com T4", "asks t5@example.com t5.home@example.org",
                            "asks t6@example.com t6.home@example.org"));

    for (const Case& c : cases)
        ASSERT_EQ(authorizationAnswer(kMsn, c.id.c_str(), static_cast<int32_t>(c.id.size()), c.grant), 0u);
    ASSERT_EQ(authorizationAnswer(kMsn, "T7e", 3, 1), 0u);
    ASSERT_EQ(authorizationAnswer(kMsn, "T8e", 3, 0), 0u);
    syncWithServer();
    for (const Case& c : cases)
        EXPECT_EQ(service->listBits(c.id), 8 | c.listBit) << c.id;
    std::vector<std::string> added;
    for (const auto& a : service->notification.commands("ADD"))
        added.push_back(a.word(3));
    EXPECT_THAT(added, ElementsAre("t1@example.com", "t2@example.com", "t3@example.com", "t4@example.com",
                                   "t5@example.com", "t6@example.com"));
}

// A server that names contacts without end fills each list to its limit and no further: one log
// line, and no request for the contacts it did not take.
TEST_F(TrelinkMsn, AListTakesNoMoreThanItsLimit) {
    signOn();
    const size_t limit = 10000;
    std::string adds;
    for (size_t i = 0; i < limit + 3; ++i)
        adds += fms::msnLine({"ADD", "0", "RL", "1300", "u" + std::to_string(i) + "@example.com", "U"});
    service->notification.push(adds);
    syncWithServer();
    const auto requests = std::count_if(calls.begin(), calls.end(),
                                        [](const std::string& c) { return c.rfind("auth u", 0) == 0; });
    // Bob and Carol are on the reverse list since the login.
    EXPECT_EQ(static_cast<size_t>(requests), limit - 2);
    EXPECT_TRUE(called("auth u9997@example.com"));
    EXPECT_FALSE(called("auth u9998@example.com"));
    const std::string log = orbiLog();
    const std::string refused = "list RL holds 10000 entries, further entries refused";
    ASSERT_NE(log.find(refused), std::string::npos);
    EXPECT_EQ(log.find(refused, log.find(refused) + 1), std::string::npos);
}

// Session ids go back to the switchboard whole, also past the ten digits servers send.
TEST_F(TrelinkMsn, AnInvitationsSessionIdGoesBackWhole) {
    signOn();
    const std::string session = "1175201311752013117520131175201311752013";
    service->notification.push(fms::msnLine({"RNG", session, service->switchboard.address(), "CKI",
                                             "849102291.520491113", "carol@example.com", "Carol"}));
    ASSERT_TRUE(pumpUntil([&] { return !service->switchboard.commands("ANS").empty(); }));
    EXPECT_EQ(service->switchboard.commands("ANS")[0].line(),
              "ANS 1 kavio.user@example.com 849102291.520491113 " + session);
}

// The switchboard cookie admits anyone to the session: the log never shows it, neither as the
// server sent it (XFR, RNG) nor as we sent it back (USR, ANS).
TEST_F(TrelinkMsn, SwitchboardCookiesStayOutOfTheLog) {
    signOn();
    ASSERT_EQ(sendText("bob@example.com", "hi"), 0u);
    ASSERT_TRUE(pumpUntil([&] { return service->switchboard.commands("MSG").size() >= 2; }));
    const std::string cookie = "849102291.520491113";
    service->notification.push(fms::msnLine(
        {"RNG", "11752013", service->switchboard.address(), "CKI", cookie, "carol@example.com", "Carol"}));
    ASSERT_TRUE(pumpUntil([&] { return !service->switchboard.commands("ANS").empty(); }));
    dllDeinit();
    const std::string log = orbiLog();
    EXPECT_THAT(log, Not(HasSubstr(cookie)));
    EXPECT_THAT(log, Not(HasSubstr("17262740.1050826919.32308")));
    EXPECT_THAT(log, HasSubstr("CKI ******** carol@example.com"));
    EXPECT_THAT(log, HasSubstr("ANS 1 kavio.user@example.com ******** 11752013"));
}

TEST_F(TrelinkMsn, InvitationsBeyondTheCapAreDeclinedAndSilentSwitchboardsEnd) {
    signOn();
    fms::FakeMsnServer silent;
    silent.start();
    std::string rings;
    for (int i = 0; i < 40; ++i)
        rings += fms::msnLine({"RNG", std::to_string(1000 + i), silent.address(), "CKI",
                               "849102291.520491113", "bob@example.com", "Bob%20B"});
    service->notification.push(rings);
    syncWithServer();
    ASSERT_TRUE(pumpUntil([&] { return silent.openConnections() == 32; }));
    const std::string log = orbiLog();
    size_t declined = 0;
    for (size_t at = log.find("is declined"); at != std::string::npos; at = log.find("is declined", at + 1))
        ++declined;
    EXPECT_EQ(declined, 8u);
    EXPECT_EQ(silent.connections(), 32);

    advance(121000);
    ASSERT_TRUE(pumpUntil([&] { return silent.openConnections() == 0; }));
}

TEST_F(TrelinkMsn, ARedirectLoopFailsTheLogin) {
    fms::MsnAccount account;
    account.redirectLoop = true;
    serve(account);
    ASSERT_EQ(start(1, 0), 0u);
    ASSERT_TRUE(pumpUntil([&] { return orbiLog().find("redirects, the login fails") != std::string::npos; }));
    advance(2100);
    ASSERT_TRUE(pumpUntil([&] { return called("notice 8"); }));
    // The first notification server and five redirects.
    EXPECT_EQ(service->notification.connections() + service->firstNotification.connections(), 6);
    EXPECT_FALSE(called("connected"));
}

struct ListChangeCase {
    const char* what;
    std::function<uint32_t()> change;
    std::string heard;
};

void PrintTo(const ListChangeCase& c, std::ostream* os) {
    *os << c.what;
}

TEST_F(TrelinkMsn, ListChangesAreMadeOrTheirRefusalReported) {
    fms::MsnAccount account;
    account.contacts.push_back("erin@example.com Erin 3 0");
    signOn(account);
    const ListChangeCase cases[] = {
        {"removing a contact of no group", [] { return removeUser(kMsn, "erin@example.com", 16); },
         "removed erin@example.com"},
        {"adding an account the service does not know",
         [] { return addUser(kMsn, "nobody@nowhere.invalid", 22, "Nobody", 6); }, "notice 1"},
    };
    for (const ListChangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.change(), 0u);
        ASSERT_TRUE(pumpUntil([&] { return called(c.heard); })) << ::testing::PrintToString(calls);
    }
    EXPECT_THAT(service->notification.commands("REM").at(0).line(), testing::EndsWith("FL erin@example.com"));
    // The refused add was asked on the forward and the allow list: one notice.
    syncWithServer();
    EXPECT_EQ(service->notification.commands("ADD").size(), 2u);
    EXPECT_EQ(count("notice 1"), 1u);
}

TEST_F(TrelinkMsn, LogModeThreeKeepsNeitherPasswordNorTicket) {
    signOn({}, 3);
    dllDeinit();
    const std::string log = orbiLog();
    EXPECT_THAT(log, HasSubstr("NS Trainsmit:"));
    EXPECT_THAT(log, Not(HasSubstr(service->account.password)));
    EXPECT_THAT(log, Not(HasSubstr(fms::FakeMsnService::ticket().substr(0, 40))));
}
