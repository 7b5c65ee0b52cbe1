// CMSNMain's conversations against the fake MSN service on loopback, driven directly: what the
// host's exports cannot reach (a message asked before the login, kind-5 messages, the pairing of
// switchboard replies).
#include "MSNMain.h"
#include "EventLoop.h"
#include "FakeMsnService.h"
#include "OrbiListener.h"
#include "PassportHosts.h"
#include "ServeUntil.h"
#include "TempDir.h"
#include "TransportManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace fms = kavio::test::msn;
using kavio::test::TempDir;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// make() starts a FakeMsnService and a CMSNMain aimed at the fake's dispatch port on loopback, and
// points the login's HTTPS side at the fake with its CA. logIn() then serves the loop until the
// fake's notification server has received a QRY, which the tests take to mean the login is
// through.
class MSNMainTest : public ::testing::Test {
protected:
    void make(fms::MsnAccount account = {}) {
        service = std::make_unique<fms::FakeMsnService>(std::move(account),
                                                        std::string(passport::kGeneralLoginHost));
        const CTransportSettings settings(1, "127.0.0.1", service->dispatch.port(), service->account.login,
                                          service->account.password, 1, 0, 0);
        main = std::make_unique<CMSNMain>(manager, settings);
        main->setPassportRoute({service->caPem(), {service->passportConnectTo()}});
    }
    void logIn() {
        main->go();
        ASSERT_TRUE(pumpUntil([&] { return !service->notification.commands("QRY").empty(); }));
    }
    template <class Pred>
    bool pumpUntil(Pred pred) {
        // serveUntil runs the loop between checks of pred and reports whether pred came true.
        return kavio::test::serveUntil([&] { loop.processEvents(5); }, pred);
    }
    CMessageElement message(const std::string& to, const std::string& text, int kind = 0) {
        CContactElement contact(1);
        contact.setContactId(to);
        CMessageElement m(contact, text);
        m.setKind(kind);
        return m;
    }

    // Members are destroyed in reverse order, so main and service go first and the folder switch
    // and temporary folder last; InFolder keeps the client's log inside the temporary folder.
    TempDir dir;
    kavio::test::InFolder in{dir.path()};
    win32::EventLoop loop;
    COrbiListener listener{nullptr, 1};
    CTransportManager manager{&listener, CTransportFactory{}};
    std::unique_ptr<fms::FakeMsnService> service;
    std::unique_ptr<CMSNMain> main;
};

} // namespace

// The message is queued before go() and sent once the login is through. The switchboard's first
// MSG is the typing message, so the text is the second, ending after the blank line that closes
// its headers.
TEST_F(MSNMainTest, AMessageAskedBeforeTheLoginGoesOutOnceItIsThrough) {
    make();
    main->sendMessage(message("bob@example.com", "early"));
    main->go();
    ASSERT_TRUE(pumpUntil([&] { return service->switchboard.commands("MSG").size() >= 2; }));
    EXPECT_THAT(service->switchboard.commands("MSG")[1].payload, EndsWith("\r\n\r\nearly"));
    EXPECT_EQ(service->notification.commands("XFR").size(), 1u);
    // The request went out after the login, not before.
    const auto ns = service->notification.verbs(-2);
    // In the notification server's verbs, CHG before XFR shows that the switchboard was asked for
    // only after the login, and only once.
    EXPECT_LT(std::find(ns.begin(), ns.end(), "CHG"), std::find(ns.begin(), ns.end(), "XFR"));
}

// The fake refuses request 1, Bob's switchboard request, so Carol's request holds the next
// transaction id. The CAL naming Carol and a single chat for her show that the reply was paired
// with its request by id, not by order.
TEST_F(MSNMainTest, SwitchboardRepliesArePairedByTransactionId) {
    fms::MsnAccount account;
    account.refusedRequests = {1};
    make(account);
    logIn();
    main->sendMessage(message("bob@example.com", "to bob"));
    main->sendMessage(message("carol@example.com", "to carol"));
    ASSERT_TRUE(pumpUntil([&] { return !service->switchboard.commands("CAL").empty(); }));
    // Bob's request was refused; Carol's reply, the second, is hers and not Bob's.
    EXPECT_EQ(service->switchboard.commands("CAL")[0].word(2), "carol@example.com");
    ASSERT_TRUE(pumpUntil([&] { return main->chats().size() == 1; }));
    EXPECT_EQ(main->chats()[0].contactId, "carol@example.com");
}

// Kind-5 text goes out only once the peer has shown it runs our kind of client, and then in Y64
// after an isIM2IMMessage header.
TEST_F(MSNMainTest, KindFiveGoesOnlyToAPeerOfOurKindInY64) {
    make();
    logIn();
    main->sendMessage(message("bob@example.com", "plain"));
    ASSERT_TRUE(pumpUntil([&] { return service->switchboard.commands("MSG").size() >= 2; }));

    // The peer has not said it is of our kind: the kind-5 message is dropped.
    CContactElement bob(1);
    bob.setContactId("bob@example.com");
    main->sendIM2IMMessage(bob, "abc");
    // A plain message right after the dropped one becomes MSG 2, so nothing went out for kind 5
    // between them.
    main->sendMessage(message("bob@example.com", "after"));
    ASSERT_TRUE(pumpUntil([&] { return service->switchboard.commands("MSG").size() >= 3; }));
    EXPECT_THAT(service->switchboard.commands("MSG")[2].payload, EndsWith("after"));

    // Our typing message marks our kind; the peer's own one sets the flag.
    const std::string typing = service->switchboard.commands("MSG")[0].payload;
    // Our own typing payload, pushed back as if it came from Bob, is what marks him as our kind.
    service->switchboard.push(fms::msnMessage("bob@example.com", "Bob", typing));
    ASSERT_TRUE(pumpUntil([&] { return main->chats()[0].switchboard->isOwnKindPeer(); }));
    main->sendIM2IMMessage(bob, "abc");
    ASSERT_TRUE(pumpUntil([&] { return service->switchboard.commands("MSG").size() >= 4; }));
    const std::string sent = service->switchboard.commands("MSG")[3].payload;
    // 'abc' in Y64 is 'YWJj', and the payload ends with it after the header block.
    EXPECT_THAT(sent, HasSubstr("isIM2IMMessage: YES\r\n\r\nYWJj"));
    EXPECT_THAT(sent, EndsWith("YWJj"));
}

// After BYE ends the chat, the next message makes a second XFR for a new switchboard but reuses
// the single chat entry. Its typing message and text become MSG 2 and 3.
TEST_F(MSNMainTest, AMessageAfterTheContactLeftOpensANewConversation) {
    make();
    logIn();
    main->sendMessage(message("bob@example.com", "one"));
    ASSERT_TRUE(pumpUntil([&] { return service->switchboard.commands("MSG").size() >= 2; }));
    service->switchboard.push(fms::msnLine({"BYE", "bob@example.com"}));
    ASSERT_TRUE(pumpUntil([&] { return main->chats()[0].finished(); }));
    main->sendMessage(message("bob@example.com", "two"));
    ASSERT_TRUE(pumpUntil([&] { return service->switchboard.commands("MSG").size() >= 4; }));
    EXPECT_EQ(service->notification.commands("XFR").size(), 2u);
    EXPECT_EQ(main->chats().size(), 1u);
    EXPECT_THAT(service->switchboard.commands("MSG")[3].payload, EndsWith("two"));
}

// They failed when it ended (the outcomes are the exports' tests'): none of them goes out on the
// next conversation.
TEST_F(MSNMainTest, MessagesOfAConversationThatEndedBeforeTheJoinDoNotCarryOver) {
    fms::MsnAccount account;
    account.unansweredCalls = 1;
    make(account);
    logIn();
    main->sendMessage(message("bob@example.com", "one"));
    main->sendMessage(message("bob@example.com", "two"));
    ASSERT_TRUE(pumpUntil([&] { return !service->switchboard.commands("CAL").empty(); }));
    // With the CAL unanswered, OUT from the switchboard ends the conversation before anyone
    // joined, and the two queued texts must not be sent again.
    service->switchboard.push(fms::msnLine({"OUT"}));
    ASSERT_TRUE(pumpUntil([&] { return main->chats()[0].finished(); }));
    main->sendMessage(message("bob@example.com", "three"));
    ASSERT_TRUE(pumpUntil([&] { return service->switchboard.commands("MSG").size() >= 2; }));
    std::vector<std::string> texts;
    for (const auto& m : service->switchboard.commands("MSG"))
        if (m.payload.find("TypingUser") == std::string::npos)
            texts.push_back(m.payload.substr(m.payload.find("\r\n\r\n") + 4));
    EXPECT_THAT(texts, ElementsAre("three"));
}
