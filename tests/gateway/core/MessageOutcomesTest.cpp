// The deadlines of the host's messages against their networks' traffic, in virtual time: a message
// waits while its bytes still leave or bytes keep arriving, fails a minute after both have
// stopped, and never waits past the most.
#include "MessageOutcomes.h"

#include "ContactElement.h"
#include "EventLoop.h"
#include "MessageElement.h"
#include "StaticResolver.h"
#include "VirtualClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kIcq = 0;
constexpr int kMsn = 1;

struct MessageOutcomesTest : ::testing::Test {
    std::shared_ptr<win32::VirtualClock> clock = std::make_shared<win32::VirtualClock>();
    win32::EventLoop loop{clock, std::make_shared<win32::StaticResolver>()};
    std::map<int, LinkTraffic> traffic;
    std::vector<std::string> told;
    CMessageOutcomes outcomes{[this](int id, const std::string& contact, bool written) {
                                  told.push_back(std::to_string(id) + " " + contact +
                                                 (written ? " written" : " failed"));
                              },
                              [this](int id) { return traffic[id]; }};

    // A message of the network taken now; contact names it.
    CMessageElement take(int networkId, const std::string& contact) {
        CContactElement to(networkId);
        CMessageElement message(to, "text");
        message.setNetworkId(networkId);
        outcomes.take(message, contact);
        return message;
    }
    uint64_t now() const { return clock->tickMs(); }
    // Moves virtual time on a second at a time, serving the loop at each.
    void run(uint64_t ms) {
        for (uint64_t done = 0; done < ms; done += 1000) {
            clock->advance(1000);
            loop.processEvents(0);
        }
    }
    // Runs until something is told, at most limit: when, from the start.
    uint64_t runUntilTold(uint64_t limit) {
        const uint64_t begun = now();
        const size_t before = told.size();
        while (told.size() == before && now() - begun < limit)
            run(1000);
        return now() - begun;
    }
};

} // namespace

// Taken 30 s apart with no traffic: each fails a minute after it was taken, the first alone
// first, and the later one stays open until its own minute is out.
TEST_F(MessageOutcomesTest, OnlyTheMessageWhoseMinuteIsOutFails) {
    const CMessageElement first = take(kIcq, "ann");
    run(30000);
    const CMessageElement second = take(kIcq, "bob");
    run(30000);
    EXPECT_TRUE(told.empty()) << "not before the minute is out";
    run(1000);
    EXPECT_EQ(told, (std::vector<std::string>{"0 ann failed"}));
    EXPECT_FALSE(outcomes.open(first));
    EXPECT_TRUE(outcomes.open(second));
    EXPECT_EQ(runUntilTold(60000), 30000u);
    EXPECT_EQ(told.back(), "0 bob failed");
}

// A lost ICQ connection fails ICQ's messages only; MSN's stay open and are told on their own.
TEST_F(MessageOutcomesTest, ALostConnectionFailsOnlyItsNetworksMessages) {
    take(kIcq, "ann");
    const CMessageElement msn = take(kMsn, "bob");
    take(kIcq, "cid");
    outcomes.failAll(kIcq);
    run(1000);
    EXPECT_EQ(told, (std::vector<std::string>{"0 ann failed", "0 cid failed"}));
    ASSERT_TRUE(outcomes.open(msn));
    outcomes.settle(msn, true);
    run(1000);
    EXPECT_EQ(told.back(), "1 bob written");
}

// The traffic of its network, kept up for four minutes after the message was taken: while the
// bytes still leave, or while bytes arrive every 30 s, it stays open; a minute after the last it
// fails. Traffic that never stops ends at the most. Another network's traffic keeps nothing open.
TEST_F(MessageOutcomesTest, AMessageWaitsWhileItsNetworkStillCarries) {
    struct Case {
        const char* name;
        // Sets the traffic of the network at the given second after the taking.
        std::function<void(LinkTraffic&, uint64_t now, uint64_t second)> keepUp;
        int network;
        uint64_t failsAfter;
    };
    constexpr uint64_t kKept = 240;
    const Case cases[] = {
        {"leaving",
         [](LinkTraffic& t, uint64_t now, uint64_t s) {
             t = {0, now, s < kKept};
         },
         kIcq, (kKept + 60) * 1000},
        {"arriving",
         [](LinkTraffic& t, uint64_t now, uint64_t s) {
             if (s % 30 == 0 && s <= kKept)
                 t.lastArrival = now;
         },
         kIcq, (kKept + 60) * 1000},
        {"never stopping", [](LinkTraffic& t, uint64_t now, uint64_t) { t.lastArrival = now; }, kIcq,
         CMessageOutcomes::kSendMostMs},
        {"on another network",
         [](LinkTraffic& t, uint64_t now, uint64_t) {
             t = {now, now, true};
         },
         kMsn, CMessageOutcomes::kSendLimitMs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        traffic.clear();
        told.clear();
        // Traffic before the taking counts for nothing.
        traffic[kIcq] = {now(), now(), false};
        run(5000);
        const uint64_t taken = now();
        take(kIcq, "ann");
        for (uint64_t second = 1; told.empty() && second <= 400; ++second) {
            run(1000);
            c.keepUp(traffic[c.network], now(), second);
        }
        ASSERT_EQ(told, (std::vector<std::string>{"0 ann failed"}));
        // Told on the turn of the second that passed the deadline.
        EXPECT_GE(now() - taken, c.failsAfter);
        EXPECT_LE(now() - taken, c.failsAfter + 1000);
    }
}

// One contact's outcomes come in the order its messages were taken, whatever order they are
// settled in: one settled early waits for those before it, whether they are then written, fail at
// their deadline or fail with their connection. Another contact's, the same name on another
// network included, are not held, and a word on a held one changes nothing.
TEST_F(MessageOutcomesTest, OneContactsOutcomesAreToldInTheOrderTaken) {
    struct Case {
        const char* name;
        // Ends the first message to ann, which the others wait for.
        std::function<void(const CMessageElement& first)> end;
        std::vector<std::string> then;
    };
    const Case cases[] = {
        {"written",
         [&](const CMessageElement& first) { outcomes.settle(first, true); },
         {"0 ann written", "0 ann failed", "0 ann written"}},
        {"out of time",
         [&](const CMessageElement&) { run(CMessageOutcomes::kSendLimitMs); },
         {"0 ann failed", "0 ann failed", "0 ann written"}},
        {"connection lost",
         [&](const CMessageElement&) { outcomes.failAll(kIcq); },
         {"0 ann failed", "0 ann failed", "0 ann written"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        const CMessageElement first = take(kIcq, "ann");
        const CMessageElement second = take(kIcq, "ann");
        const CMessageElement toBob = take(kIcq, "bob");
        const CMessageElement third = take(kIcq, "ann");
        const CMessageElement annOnMsn = take(kMsn, "ann");
        outcomes.settle(third, true);
        outcomes.settle(second, false);
        outcomes.settle(toBob, true);
        outcomes.settle(annOnMsn, true);
        run(1000);
        EXPECT_EQ(told, (std::vector<std::string>{"0 bob written", "1 ann written"}));
        EXPECT_TRUE(outcomes.open(first));
        EXPECT_FALSE(outcomes.open(third)) << "settled, though not told yet";
        outcomes.settle(third, false);
        told.clear();
        c.end(first);
        run(1000);
        EXPECT_EQ(told, c.then);
        EXPECT_FALSE(outcomes.open(first));
    }
}
