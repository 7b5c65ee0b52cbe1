// The Yahoo session against a recording socket engine: what it sends and what it reports.
#include "YahooChallenge.h"
#include "YahooMain.h"
#include "YahooService.h"
#include "YahooTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace {

using namespace kavio::test::yahoo;
namespace ymsg = kavio::test::ymsg;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Gives the session a RecordingEngine through its factory. connect() starts the session and
// reports the socket as connected.
class YahooSessionTest : public ::testing::Test {
protected:
    YahooSessionTest() {
        main.setEngineFactory([this](CSocketObserver&) {
            auto e = std::make_unique<RecordingEngine>();
            engine = e.get();
            return e;
        });
    }
    void connect() {
        main.go();
        main.MeConnected();
    }
    void feed(uint8_t service, const ymsg::Fields& fields, uint32_t status = 0) {
        feedRaw(ymsg::packet(service, status, 0x77, fields));
    }
    void feedRaw(const std::string& bytes) {
        for (char c : bytes) {
            main.meByteReceived(static_cast<uint8_t>(c));
        }
    }
    // Logged in with the buddies alice (Friends) and bob (Work); what came so far is forgotten.
    void loggedIn() {
        connect();
        feed(85, {{"87", "Friends:alice\nWork:bob\n"}});
        owner.events.clear();
        // sent() hands back and clears the packets so far, so later checks see only new traffic.
        engine->sent();
    }

    RecordingOwner owner;
    CYahooMain main{owner, CTransportSettings(3, "scs.example", 5050, "me", "secret", 5, 0, 0)};
    RecordingEngine* engine = nullptr;
};

struct UnanswerableCase {
    const char* what;
    std::string challenge;
    std::string reason;
    // Only a table that was needed and is missing points at the table file.
    bool namesTableFile;
};

TEST_F(YahooSessionTest, AnUnanswerableChallengeFailsTheLoginWithoutAnAnswer) {
    // Login sends service 76 first, then 87 once the server replies. With an unanswerable
    // challenge no answer follows, so exactly two packets go out. The owner hears only event 9
    // with the name, the state becomes 3 and no disconnection is reported.
    const UnanswerableCase cases[] = {
        {"a table that is not loaded", challengeFor({1, 2, 3, 4}, 2, 5), "function table 2 entry", true},
        {"a challenge too short", "abc", "a challenge with too few comparison bytes", false},
    };
    for (const UnanswerableCase& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingOwner seen;
        CYahooMain session{seen, CTransportSettings(3, "scs.example", 5050, "me", "secret", 5, 0, 0)};
        RecordingEngine* wire = nullptr;
        // Each case uses its own session and owner, so logs and sent packets do not mix between
        // cases.
        session.setEngineFactory([&](CSocketObserver&) {
            auto e = std::make_unique<RecordingEngine>();
            wire = e.get();
            return e;
        });
        session.go();
        session.MeConnected();
        for (const std::string& p :
             {ymsg::packet(76, 0, 0x77, ymsg::Fields{}),
              ymsg::packet(87, 0, 0x77, {{"1", "me"}, {"94", c.challenge}, {"13", "2"}})}) {
            for (char byte : p)
                session.meByteReceived(static_cast<uint8_t>(byte));
        }
        const auto sent = wire->sent();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].service, 76);
        EXPECT_EQ(sent[1].service, 87);
        EXPECT_THAT(seen.events, ElementsAre("9 me"));
        EXPECT_THAT(seen.logs, Contains(HasSubstr(c.reason)));
        EXPECT_EQ(std::any_of(seen.logs.begin(), seen.logs.end(),
                              [](const std::string& l) {
                                  return l.find("transform table file") != std::string::npos;
                              }),
                  c.namesTableFile);
        EXPECT_EQ(session.getState(), 3);
        EXPECT_EQ(seen.disconnections, 0);
        EXPECT_FALSE(session.isConnected());
    }
}

TEST_F(YahooSessionTest, AnAuthReplyWithoutChallengeStopsTheLogin) {
    connect();
    // Without field 94 only the opening request went out, and nothing is reported.
    feed(87, {{"1", "me"}});
    EXPECT_EQ(engine->sent().size(), 1u);
    EXPECT_THAT(owner.logs, Contains("CYahooMain::Receive_LoginRequestAnswer(): 94 Not Found"));
    EXPECT_THAT(owner.events, IsEmpty());
}

TEST_F(YahooSessionTest, ABuddyListSplitInsideAGroupNameAndAnId) {
    connect();
    // The list arrives in pieces split inside a group name and a buddy id, and field 88 is
    // ignored. An empty 87 ends the list, names are lowercased, and connected (event 8) comes
    // before the buddies.
    feed(85, {{"87", "Fri"}, {"88", "ignored"}});
    feed(85, {{"87", "ends:Alice,Bo"}});
    feed(85, {{"87", "B\nWork:carol\n"}});
    feed(85, {{"87", ""}});
    EXPECT_THAT(owner.events, ElementsAre("8", "2 alice in Friends", "2 bob in Friends", "2 carol in Work"));
    // The initial status (away) went out after the connected event.
    const auto sent = engine->sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].service, 3);
    EXPECT_EQ(sent[1].fields, (ymsg::Fields{{"10", "9"}}));
    CContactArray groups;
    main.getGroups(groups);
    ASSERT_EQ(groups.GetSize(), 2);
    EXPECT_EQ(groups.GetAt(0).getGroupName(), "Friends");
}

TEST_F(YahooSessionTest, PresenceAndItsStatusTable) {
    loggedIn();
    // Traced here: status 99 gives 5 whatever field 47 holds; 1515563606 gives 0; 12 gives 6; 1000
    // gives 1; service 5 gives 4; service 2 gives 0.
    feed(1, {{"7", "Alice"}, {"10", "99"}, {"47", "1"}, {"7", "bob"}, {"10", "2"}});
    feed(3, {{"7", "alice"}, {"10", "99"}, {"47", "7"}});
    feed(4, {{"7", "alice"}, {"10", "1515563606"}});
    feed(4, {{"7", "alice"}, {"10", "12"}, {"7", "bob"}, {"10", "1000"}});
    feed(5, {{"7", "bob"}});
    feed(2, {{"7", "alice"}});
    EXPECT_THAT(owner.events, ElementsAre("5 alice 5", "5 bob 2", "5 alice 5", "5 alice 0", "5 alice 6",
                                          "5 bob 1", "5 bob 4", "5 alice 0"));
}

TEST_F(YahooSessionTest, AnUnknownBuddyInPresenceIsSkipped) {
    loggedIn();
    // The unknown buddy is logged and skipped, while bob with status 0 is still reported as 1.
    feed(1, {{"7", "stranger"}, {"10", "99"}, {"47", "1"}, {"7", "bob"}, {"10", "0"}});
    EXPECT_THAT(owner.events, ElementsAre("5 bob 1"));
    EXPECT_THAT(owner.logs, Contains("stranger"));
}

TEST_F(YahooSessionTest, AnUnknownSenderStillDelivers) {
    loggedIn();
    // Each sender/text pair yields one event, and the sender is lowercased even when unknown.
    feed(6, {{"5", "me"}, {"4", "Stranger"}, {"14", "one"}, {"4", "alice"}, {"14", "two"}});
    EXPECT_THAT(owner.events, ElementsAre("4 stranger one", "4 alice two"));
}

struct StripCase {
    const char* what;
    std::string in;
    std::string out;
};

void PrintTo(const StripCase& c, std::ostream* os) {
    *os << c.what;
}

class Strip : public ::testing::TestWithParam<StripCase> {};

TEST_P(Strip, RemovesFormatting) {
    // The cases show which malformed tags lose only their opening character or escape byte.
    EXPECT_EQ(CYahooMain::stripFormatting(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Tags, Strip,
    ::testing::Values(StripCase{"plain", "hello", "hello"},
                      StripCase{"font size keeps the closing tag", "<font size=\"10\">big</font>",
                                "big</font>"},
                      StripCase{"font face", "<font face=\"Arial\">a", "a"},
                      StripCase{"escape", "\x1B[1mbold\x1B[x1m!", "bold!"},
                      StripCase{"escape without m loses its ESC", "\x1B[1", "[1"},
                      StripCase{"fade", "<FADE #ff0000,#00ff00>hey</FADE>!", "hey!"},
                      StripCase{"fade closed at once loses its <", "<FADE #1></FADE>x", "FADE #1></FADE>x"},
                      StripCase{"unended font tag loses its <", "<font face=\"x", "font face=\"x"}));

TEST_F(YahooSessionTest, ALongMessageGoesOutInPiecesCutBetweenCharacters) {
    loggedIn();
    std::string text;
    // 1500 two-byte characters make 3000 bytes, which go out in two packets. Each body is at most
    // 1830 bytes, and each text piece has even length, so no character is split.
    for (int i = 0; i < 1500; ++i) {
        text += "\xC3\xA9"; // é
    }
    CContactElement to(3);
    to.setContactId("alice");
    CMessageElement message(to, text);
    main.sendMessage(message);
    const auto sent = engine->sent();
    ASSERT_EQ(sent.size(), 2u);
    std::string joined;
    for (const auto& p : sent) {
        EXPECT_EQ(p.service, 6);
        EXPECT_EQ(p.status, 0x5A55AA56u);
        EXPECT_LE(p.body.size(), 1830u);
        const auto texts = ymsg::values(p, "14");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].size() % 2, 0u);
        joined += texts[0];
        EXPECT_EQ(p.fields.front(), (std::pair<std::string, std::string>{"0", "me"}));
        EXPECT_EQ(ymsg::values(p, "5"), (std::vector<std::string>{"alice"}));
    }
    EXPECT_EQ(joined, text);
}

TEST_F(YahooSessionTest, OwnStatusPackets) {
    loggedIn();
    for (int status : {0, 1, 2, 3, 4, 5, 6, 7}) {
        main.changeStatus(status);
    }
    std::vector<std::string> got;
    for (const auto& p : engine->sent()) {
        got.push_back(std::to_string(p.service) + " " + ymsg::body(p.fields));
    }
    const auto f = [](const char* v) { return "3 " + ymsg::body({{"10", v}}); };
    // Eight calls yield six packets. Status 1 sends service 4 with an empty body, and 6 and 7 send
    // nothing.
    EXPECT_THAT(got, ElementsAre(f("1515563606"), "4 ", f("2"), f("999"), f("9"), f("12")));
}

TEST_F(YahooSessionTest, AddAndRemoveAndTheirReplies) {
    loggedIn();
    CContactElement carol(3);
    carol.setContactId("Carol");
    // The added buddy goes to Friends, the first group.
    main.addUser(carol);
    const auto add = engine->sent();
    ASSERT_EQ(add.size(), 1u);
    EXPECT_EQ(add[0].service, 131);
    EXPECT_EQ(add[0].fields, (ymsg::Fields{{"1", "me"}, {"7", "Carol"}, {"65", "Friends"}}));
    feed(131, {{"1", "me"}, {"7", "carol"}, {"65", "Friends"}, {"66", "0"}});
    feed(131, {{"7", "bob"}, {"66", "3"}});
    feed(131, {{"7", "bob"}, {"66", "2"}});
    feed(132, {{"7", "bob"}});
    feed(132, {{"7", "bob"}});
    // Reply 66=0 reports the add, 66=3 reports event 60, and 66=2 reports nothing. The second
    // removal of bob finds him gone and is only logged.
    EXPECT_THAT(owner.events, ElementsAre("2 carol", "60 bob", "3 bob"));
    EXPECT_THAT(owner.logs, Contains("CYahooMain::Receive_RemoveUser() : User(7) Not Found in CL"));
}

TEST_F(YahooSessionTest, ARefusalIsSentAndAGrantIsNot) {
    loggedIn();
    CContactElement asker(toInt(TrelinkNetwork::Yahoo));
    asker.setContactId("dave");
    asker.setEventType(TrelinkEvent::AuthorizationGranted);
    // A grant sends nothing; only the refusal goes out, as service 134 with a fixed text.
    main.authorizationAnswer(asker);
    asker.setEventType(TrelinkEvent::AuthorizationRefused);
    main.authorizationAnswer(asker);
    const auto sent = engine->sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].service, 134);
    EXPECT_EQ(sent[0].fields, (ymsg::Fields{{"1", "me"}, {"7", "dave"}, {"14", "Thanks, but no thanks."}}));
}

TEST_F(YahooSessionTest, ARetiredSessionReportsNothingMore) {
    loggedIn();
    // After retire, neither messages nor a connection failure reach the owner.
    main.retire();
    feed(6, {{"4", "alice"}, {"14", "late"}});
    main.ConnectionFailed(4);
    EXPECT_THAT(owner.events, IsEmpty());
    EXPECT_EQ(owner.disconnections, 0);
}

} // namespace
