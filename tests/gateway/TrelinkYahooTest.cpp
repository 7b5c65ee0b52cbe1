// A Yahoo account driven through the library's exported functions against a fake YMSG server on
// loopback. The server writes its packets with the test's own coder; the library runs on this
// thread's loop, whose clock moves only when a test advances it.
#include "ServeUntil.h"
#include "trelink.h"

#include "FakeYahooServer.h"
#include "GatewayFakes.h"
#include "TempDir.h"
#include "TrelinkPump.h"
#include "YahooChallenge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace ymsg = kavio::test::ymsg;
using kavio::test::readFile;
using kavio::test::TempDir;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr uint32_t kYahoo = 3;
constexpr char kLogin[] = "MyYahooName";
constexpr char kPassword[] = "secret";
// Session id the fake server stamps on every packet it sends from the challenge on; tests check
// that the library echoes it in the packets it sends afterwards (status, keep-alive).
constexpr uint32_t kSession = 0x1234ABCD;
// Status the server puts on packets that end a login or a session: the refused AUTHRESP and the
// log-in-elsewhere packet.
constexpr uint32_t kFailed = 0xFFFFFFFF;
// Key fed to challengeFor on the server side; the first test recomputes the expected answers from
// the same bytes.
constexpr std::array<uint8_t, 4> kKey{0x31, 0x07, 0xC4, 0x9E};

// Cookie lines as large as the service sends them with the list.
std::string cookie(char name) {
    // Name character, a tab, then 240 copies of a letter picked by name % 20: for 'Y' (89), 89 %
    // 20 = 9 gives 'j'.
    return std::string(1, name) + "\t" + std::string(240, static_cast<char>('a' + name % 20)) +
           "; expires=Thu, 15 Apr 2027 20:00:00 GMT; path=/; domain=.yahoo.com";
}

using kavio::test::InFolder;

// Each test gets its own temp folder, a virtual clock and loop, a fresh fake server and a host
// record that collects every callback as a string.
class TrelinkYahoo : public ::testing::Test {
protected:
    // Routes the recording callback table into this test's host record.
    void SetUp() override { gwfake::record() = &host; }
    void TearDown() override {
        // onCall is cleared before dllDeinit so callbacks fired during shutdown cannot run a test
        // lambda whose captured locals have already ended; the record is unhooked only after
        // deinit.
        host.onCall = nullptr;
        dllDeinit();
        gwfake::record() = nullptr;
    }

    // VERIFY and AUTH answered; AUTHRESP answered with the list in two packets (split inside a
    // group name and inside an id, with the cookies and the ignore list the service sends) and a
    // presence packet, or with a refusal.
    // list: when given, the buddy-list text the service sends instead, in pieces that fill a packet
    // each (the last closing the list), cut wherever a piece ends.
    void scriptServer(uint8_t table = 0, bool refuse = false, std::string list = {}) {
        // The first request of the login gets an empty packet of its own service with status 1.
        server.onService(
            76, [](const ymsg::Packet&) { return std::vector<std::string>{ymsg::packet(76, 1, 0, "")}; });
        // The table number picks the challenge form; table 4 is the one the library cannot answer
        // in ALoginWhoseTableIsNotLoadedFailsWithoutAnAnswer.
        server.onService(87, [table](const ymsg::Packet& p) {
            const std::string challenge = kavio::test::yahoo::challengeFor(kKey, table, 3);
            // Echoes the client's field 1; at(0) throws if the request lacks it, so a missing
            // login name fails the test loudly.
            return std::vector<std::string>{ymsg::packet(
                87, 1, kSession, {{"1", ymsg::values(p, "1").at(0)}, {"94", challenge}, {"13", "2"}})};
        });
        // Captures copies of refuse and list, so the handler outlives scriptServer's arguments.
        server.onService(84, [refuse, list](const ymsg::Packet&) {
            if (refuse) {
                // Refusal: status kFailed with field 66 set to 13, and no list or presence
                // follows.
                return std::vector<std::string>{ymsg::packet(84, kFailed, kSession, {{"66", "13"}})};
            }
            // An empty list means the default two-packet list below, so an empty custom list
            // cannot be scripted.
            if (!list.empty()) {
                constexpr size_t kPiece = 1900;
                std::vector<std::string> packets;
                for (size_t at = 0; at < list.size(); at += kPiece) {
                    // A piece reaching the end gets status 0, all earlier ones 5. The
                    // thousand-buddy list is 25898 characters: 13 full pieces plus a last one of
                    // 1198, 14 packets in all.
                    const bool last = at + kPiece >= list.size();
                    packets.push_back(
                        ymsg::packet(85, last ? 0 : 5, kSession, {{"87", list.substr(at, kPiece)}}));
                }
                return packets;
            }
            // The list text stops mid-name at "Wo"; the next packets add "rk:ca" and "rol\n", so
            // carol in group Work only exists once the final part arrives. The 88 entry is an
            // ignore list, and the 59 entries are cookies.
            const std::string first = ymsg::packet(85, 5, kSession,
                                                   {{"87", "Friends:Alice,bob\nWo"},
                                                    {"88", "spammer"},
                                                    {"89", kLogin},
                                                    {"59", cookie('Y')},
                                                    {"59", cookie('T')},
                                                    {"3", kLogin},
                                                    {"90", "1"},
                                                    {"100", "0"},
                                                    {"101", ""},
                                                    {"102", ""}});
            // Two packets in one string: a status-5 continuation and the status-0 packet that
            // closes the list.
            const std::string second = ymsg::packet(85, 5, kSession, {{"87", "rk:ca"}, {"59", cookie('C')}}) +
                                       ymsg::packet(85, 0, kSession, {{"87", "rol\n"}});
            // Presence for alice, for stranger (not on the list) and for bob; signOn waits for
            // bob's status, the last entry the server sends.
            const std::string presence = ymsg::packet(1, 0, kSession,
                                                      {{"0", kLogin},
                                                       {"1", kLogin},
                                                       {"8", "3"},
                                                       {"7", "alice"},
                                                       {"10", "2"},
                                                       {"11", "0"},
                                                       {"17", "0"},
                                                       {"13", "1"},
                                                       {"7", "stranger"},
                                                       {"10", "0"},
                                                       {"11", "0"},
                                                       {"7", "bob"},
                                                       {"10", "99"},
                                                       {"19", "Lunch"},
                                                       {"47", "1"}});
            // The second packet comes in two writes, cut inside its header.
            return std::vector<std::string>{first, second.substr(0, 7), second.substr(7) + presence};
        });
        // Handlers must be registered before the server starts accepting.
        server.start();
    }

    void start(int logMode = 1, int attempts = 0) {
        // Passes the recording table by address, so the fixture member must stay alive until
        // TearDown's dllDeinit.
        ASSERT_EQ(dllInit(1, logMode, &table, 11), 0u);
        const std::string login = kLogin;
        ASSERT_EQ(startTransport(kYahoo, login.c_str(), static_cast<int32_t>(login.size()), kPassword,
                                 static_cast<int32_t>(sizeof kPassword - 1), "127.0.0.1", 9, server.port(), 5,
                                 attempts),
                  0u);
    }
    template <class Pred>
    static bool pumpUntil(Pred pred) {
        // Runs the loop until pred holds; returns false if it never does.
        return kavio::test::trelink::pumpUntil(pred);
    }
    // Moves only the virtual clock, so timers fire exactly when a test says.
    void advance(uint64_t ms) { kavio::test::trelink::advance(*clock, ms, 100); }
    bool called(const std::string& call) const { return kavio::test::trelink::countOf(host.calls, call) > 0; }
    // Default script, then waits until the presence packet has been handled, which means the whole
    // list has been too.
    void signOn(int logMode = 1, int attempts = 0) {
        scriptServer();
        start(logMode, attempts);
        ASSERT_TRUE(pumpUntil([&] { return called("statusChanged 3 bob 5"); }));
    }
    // Sends an own status and waits until it arrived: whatever went out before it has, too.
    void syncWithServer() {
        // Counts earlier status packets so the wait below sees this one's arrival and not a
        // leftover.
        const size_t before = server.received(4).size();
        ASSERT_EQ(changeStatus(kYahoo, 1), 0u);
        // One TCP stream keeps order, so once this packet is at the server every earlier one is as
        // well.
        ASSERT_TRUE(pumpUntil([&] { return server.received(4).size() > before; }));
    }
    std::string orbiLog() const { return readFile(dir.file("orbi.log")); }

    // Members are built in declaration order: in needs dir's path and loop needs clock, so moving
    // them would use unbuilt objects.
    TempDir dir;
    InFolder in{dir.path()};
    std::shared_ptr<win32::VirtualClock> clock = std::make_shared<win32::VirtualClock>();
    win32::EventLoop loop{clock, std::make_shared<win32::StaticResolver>()};
    ymsg::FakeYahooServer server;
    gwfake::HostRecord host;
    HostCallbackTable table = gwfake::recordingTable();
};

TEST_F(TrelinkYahoo, LogsInLoadsTheListAndTheFirstPresence) {
    // Log mode 3, so the log checks at the end have every packet to search.
    signOn(3);
    const auto auth = server.received(84);
    ASSERT_EQ(auth.size(), 1u);
    const std::string challenge = kavio::test::yahoo::challengeFor(kKey, 0, 3);
    using kavio::test::yahoo::answerFor;
    using kavio::test::yahoo::y64OfMd5;
    const std::vector<uint8_t> key(kKey.begin(), kKey.end());
    const std::string answer6 = answerFor(y64OfMd5(kPassword), key, false);
    // Field 96 is the same answer computed from the hash of a fixed crypt-style string instead of
    // the password.
    const std::string answer96 = answerFor(y64OfMd5("$1$_2S43d5f$TP0X/xQfbJsulWCAryrua0"), key, false);
    EXPECT_EQ(auth[0].fields, (ymsg::Fields{{"6", answer6},
                                            {"96", answer96},
                                            {"0", kLogin},
                                            {"2", "1"},
                                            {"1", kLogin},
                                            {"135", "5, 6, 0, 1347"},
                                            {"148", "300"}}));
    // The AUTHRESP carries the client's own session value, not kSession from the challenge.
    EXPECT_EQ(auth[0].session, 0x5A55AA56u);

    std::vector<std::string> list;
    // Keeps only connect and add calls, in the order they arrived.
    std::copy_if(host.calls.begin(), host.calls.end(), std::back_inserter(list), [](const std::string& c) {
        return c.rfind("contactAdded", 0) == 0 || c.rfind("transportConnected", 0) == 0;
    });
    // Connected comes before any contact; "Alice" arrives lowercased; carol comes last because her
    // name spans the list's final packets; spammer from the ignore list is never added.
    EXPECT_THAT(list, ElementsAre("transportConnected 3", "contactAdded 3 alice alice 0",
                                  "contactAdded 3 bob bob 0", "contactAdded 3 carol carol 0"));
    EXPECT_TRUE(called("statusChanged 3 alice 2"));
    // stranger is not on the list, so its presence is dropped.
    EXPECT_FALSE(called("statusChanged 3 stranger 1"));

    // The initial status (away) went out in the server's session (the server may still be reading it).
    ASSERT_TRUE(pumpUntil([&] { return !server.received(3).empty(); }));
    const auto status = server.received(3);
    ASSERT_EQ(status.size(), 1u);
    // Per the comment above, away goes out as 10 = 9.
    EXPECT_EQ(status[0].fields, (ymsg::Fields{{"10", "9"}}));
    EXPECT_EQ(status[0].session, kSession);
    EXPECT_EQ(getTransportState(kYahoo), 1u);

    // Log mode 3 writes every packet, yet neither the password nor the answers.
    const std::string log = orbiLog();
    EXPECT_THAT(log, HasSubstr("Yahoo Data Trainsmit:"));
    // Checks that none of the three secrets appear in the log; each is printed on failure.
    for (const std::string& secret : {std::string(kPassword), answer6, answer96}) {
        EXPECT_THAT(log, Not(HasSubstr(secret))) << secret;
    }
}

TEST_F(TrelinkYahoo, AThousandBuddyListArrivesWhole) {
    std::string list = "Friends:";
    for (int i = 0; i < 1000; ++i) {
        list += (i ? "," : "") + std::string("buddy") + std::to_string(i) + "@mail.example.com";
    }
    list += "\n";
    // This list goes out as 14 packets, the first 13 with status 5.
    scriptServer(0, false, list);
    start();
    const auto added = [&] {
        return std::count_if(host.calls.begin(), host.calls.end(),
                             [](const std::string& c) { return c.rfind("contactAdded 3 buddy", 0) == 0; });
    };
    // Streaming the count makes a failure show how many arrived.
    ASSERT_TRUE(pumpUntil([&] { return added() == 1000; })) << added();
    EXPECT_TRUE(called("contactAdded 3 buddy999@mail.example.com buddy999@mail.example.com 0"));
}

TEST_F(TrelinkYahoo, AFormattedMessageArrivesAsPlainText) {
    signOn();
    server.push({ymsg::packet(
        6, 1, kSession,
        {{"5", kLogin},
         {"4", "Alice"},
         {"14", "<font face=\"Arial\" size=\"10\">\x1B[1mHello\x1B[x1m <FADE #ff0000,#00ff00>there"
                "</FADE>"},
         {"97", "1"},
         {"63", ";0"},
         {"64", "0"}})});
    EXPECT_TRUE(pumpUntil([&] { return called("messageReceived 3 alice Hello there"); }));
}

TEST_F(TrelinkYahoo, SendsAMessage) {
    signOn();
    // Text and id lengths are passed explicitly: 8 for "hi there", 3 for "bob".
    ASSERT_EQ(sendMessage(kYahoo, "hi there", 8, "bob", 3), 0u);
    ASSERT_TRUE(pumpUntil([&] { return !server.received(6).empty(); }));
    const auto m = server.received(6)[0];
    // The message packet's status holds the same value the AUTHRESP session did.
    EXPECT_EQ(m.status, 0x5A55AA56u);
    EXPECT_EQ(m.fields, (ymsg::Fields{{"0", kLogin},
                                      {"1", kLogin},
                                      {"5", "bob"},
                                      {"14", "hi there"},
                                      {"97", "1"},
                                      {"63", ";0"},
                                      {"64", "0"}}));
}

// The connected notice comes with the first part of the list: a message sent then waits for the
// last part. The one to a buddy of the last part goes out; the one to an id not on the list fails.
TEST_F(TrelinkYahoo, AMessageSentBeforeTheListsLastPartWaitsForIt) {
    std::vector<uint32_t> results;
    // Runs inside the transportConnected callback, which arrives with the first list part, before
    // carol is known.
    host.onCall = [&](const std::string& call) {
        if (call != "transportConnected 3") {
            return;
        }
        results.push_back(sendMessage(kYahoo, "early", 5, "carol", 5));
        // The id "nobody" appears on no part of the list.
        results.push_back(sendMessage(kYahoo, "lost", 4, "nobody", 6));
    };
    signOn();
    // Cleared so later callbacks do not send again.
    host.onCall = nullptr;
    // Both calls return 0 while the list is still loading; the failure for nobody arrives later as
    // a notice.
    EXPECT_EQ(results, (std::vector<uint32_t>{0, 0}));
    ASSERT_TRUE(pumpUntil([&] { return !server.received(6).empty(); }));
    // Makes sure a message to nobody would have reached the server by now if one had been sent.
    syncWithServer();
    const auto sent = server.received(6);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(ymsg::values(sent[0], "5"), std::vector<std::string>{"carol"});
    EXPECT_EQ(ymsg::values(sent[0], "14"), std::vector<std::string>{"early"});
    // The failed message yields exactly one such notice, not one per retry or part.
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "notice 3 4"), 1);
}

TEST_F(TrelinkYahoo, AddAndRemoveRepliesAndARefusal) {
    signOn();
    // Both handlers echo the request's field 7 and confirm it with 66 = 0.
    server.onService(131, [](const ymsg::Packet& p) {
        return std::vector<std::string>{
            ymsg::packet(131, 1, kSession,
                         {{"1", kLogin}, {"7", ymsg::values(p, "7").at(0)}, {"65", "Friends"}, {"66", "0"}})};
    });
    server.onService(132, [](const ymsg::Packet& p) {
        return std::vector<std::string>{
            ymsg::packet(132, 1, kSession, {{"1", kLogin}, {"7", ymsg::values(p, "7").at(0)}, {"66", "0"}})};
    });
    ASSERT_EQ(addUser(kYahoo, "Dave", 4, "Dave", 4), 0u);
    ASSERT_TRUE(pumpUntil([&] { return called("contactAdded 3 dave dave 0"); }));
    ASSERT_EQ(removeUser(kYahoo, "bob", 3), 0u);
    ASSERT_TRUE(pumpUntil([&] { return called("contactRemoved 3 bob"); }));
    // The final 0 makes this a refusal, which goes out with a fixed text.
    ASSERT_EQ(authorizationAnswer(kYahoo, "eve", 3, 0), 0u);
    ASSERT_TRUE(pumpUntil([&] { return !server.received(134).empty(); }));
    EXPECT_EQ(server.received(134)[0].fields,
              (ymsg::Fields{{"1", kLogin}, {"7", "eve"}, {"14", "Thanks, but no thanks."}}));
    EXPECT_EQ(server.received(131)[0].fields,
              (ymsg::Fields{{"1", kLogin}, {"7", "Dave"}, {"65", "Friends"}}));
}

TEST_F(TrelinkYahoo, KeepAlivesEvery180SecondsOnceSwitchedOn) {
    signOn();
    // 200 s pass with keep-alives off and none is sent.
    advance(200000);
    syncWithServer();
    EXPECT_TRUE(server.received(18).empty());
    ASSERT_EQ(keepAlive(1), 0u);
    // Counted from switching on: 170 s gives none, 190 s gives one, 370 s gives two.
    advance(170000);
    syncWithServer();
    EXPECT_EQ(server.received(18).size(), 0u);
    advance(20000);
    syncWithServer();
    EXPECT_EQ(server.received(18).size(), 1u);
    advance(180000);
    syncWithServer();
    const auto alive = server.received(18);
    ASSERT_EQ(alive.size(), 2u);
    // A keep-alive has an empty body and status 0 but the server's session.
    EXPECT_EQ(alive[1].body, "");
    EXPECT_EQ(alive[1].status, 0u);
    EXPECT_EQ(alive[1].session, kSession);
}

TEST_F(TrelinkYahoo, ARefusedLoginIsNotRetried) {
    scriptServer(0, true);
    // Three attempts are allowed, yet a refusal uses only the one connection.
    start(1, 3);
    ASSERT_TRUE(pumpUntil([&] { return called("notice 3 6"); }));
    // The disconnect call comes after a delay, so the clock is moved past it.
    advance(5000);
    EXPECT_TRUE(called("transportDisconnected 3"));
    EXPECT_EQ(getTransportState(kYahoo), 3u);
    EXPECT_EQ(server.connections(), 1);
    EXPECT_FALSE(called("transportConnected 3"));
}

TEST_F(TrelinkYahoo, ALoginWhoseTableIsNotLoadedFailsWithoutAnAnswer) {
    // A challenge of table 4 cannot be answered, so no AUTHRESP is ever sent.
    scriptServer(4);
    start(1, 3);
    ASSERT_TRUE(pumpUntil([&] { return called("notice 3 6"); }));
    advance(5000);
    EXPECT_TRUE(server.received(84).empty());
    EXPECT_EQ(getTransportState(kYahoo), 3u);
    EXPECT_EQ(server.connections(), 1);
    // The log names TRELINK_YAHOO_TABLES when the table is missing.
    EXPECT_THAT(orbiLog(), HasSubstr("TRELINK_YAHOO_TABLES"));
}

TEST_F(TrelinkYahoo, ALogInElsewhereEndsTheTransport) {
    signOn(1, 3);
    // Empty body with status kFailed on service 2.
    server.push({ymsg::packet(2, kFailed, kSession, "")});
    ASSERT_TRUE(pumpUntil([&] { return called("notice 3 5"); }));
    // The transport counts as stopped at once, while the disconnect call waits for the clock.
    EXPECT_EQ(isTransportStarted(kYahoo), 0u);
    EXPECT_THAT(orbiLog(), HasSubstr("Yahoo: DISCONNECTION_STATUS_DISCONNECT\r\n"));
    advance(3000);
    EXPECT_TRUE(called("transportDisconnected 3"));
    // Attempts were allowed, yet no second connection is made.
    EXPECT_EQ(server.connections(), 1);
}

TEST_F(TrelinkYahoo, ALostSocketReconnectsWithAFreshObject) {
    signOn(1, 1);
    // Drops the socket from the server side.
    server.closeClient();
    ASSERT_TRUE(pumpUntil([&] { return isTransportStarted(kYahoo) == 0; }));
    EXPECT_THAT(orbiLog(), HasSubstr("Yahoo: DISCONNECTION_STATUS_DISCONNECT_AND_RECONECT"));
    // The reconnect waits for the clock; 2100 ms is enough to pass its delay here.
    advance(2100);
    EXPECT_TRUE(called("notice 3 7"));
    ASSERT_TRUE(
        pumpUntil([&] { return kavio::test::trelink::countOf(host.calls, "transportConnected 3") == 2; }));
    EXPECT_EQ(server.connections(), 2);
    // The fresh object went through the whole login again.
    EXPECT_EQ(server.received(76).size(), 2u);
    EXPECT_EQ(server.received(84).size(), 2u);
}

// A length field that lies short leaves the stream out of step: the next header read is no
// header, and the connection ends as lost instead of staying up deaf.
TEST_F(TrelinkYahoo, APacketWithoutItsMarkEndsTheConnectionAsLost) {
    signOn(1, 1);
    std::string lying = ymsg::packet(6, 1, kSession, {{"5", kLogin}, {"4", "Alice"}, {"14", "first"}});
    // Byte 9 lies in the header's length field; lowering it by 2 makes the body seem 2 bytes
    // shorter, so the next header read starts 2 bytes early inside the first body and lacks the
    // mark.
    lying[9] = static_cast<char>(lying[9] - 2);
    const std::string next = ymsg::packet(6, 1, kSession, {{"5", kLogin}, {"4", "Alice"}, {"14", "second"}});
    server.push({lying + next});
    ASSERT_TRUE(pumpUntil([&] { return isTransportStarted(kYahoo) == 0; }));
    EXPECT_THAT(orbiLog(), HasSubstr("CYahooNetwork: a packet without its YMSG mark, the connection ends"));
    advance(2100);
    EXPECT_TRUE(called("notice 3 7"));
    ASSERT_TRUE(
        pumpUntil([&] { return kavio::test::trelink::countOf(host.calls, "transportConnected 3") == 2; }));
    // The reconnect happened, but the packet after the bad one was never delivered.
    EXPECT_FALSE(called("messageReceived 3 alice second"));
}

} // namespace
