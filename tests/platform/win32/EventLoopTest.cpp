/*
 * Tests the event loop's windows, posted and sent messages, timers, host look-ups, the per-thread
 * current loop, and the event handle, a descriptor that turns readable when work is due. The Loop
 * fixture's timers run on a VirtualClock that the test advances by hand, so their ticks are exact.
 * Its look-ups are answered by a StaticResolver filled by the test. Its window records each
 * message it gets. pumpUntil turns the loop in real time for work finished on other threads, such
 * as cross-thread posts and look-up replies.
 */
#include "EventLoop.h"
#include "StaticResolver.h"
#include "VirtualClock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

using ::testing::IsEmpty;

using namespace win32;

namespace {

struct Loop : ::testing::Test {
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::shared_ptr<StaticResolver> resolver = std::make_shared<StaticResolver>();
    EventLoop loop{clock, resolver};

    struct Received {
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
    };
    std::vector<Received> received;
    WindowHandle window = loop.createWindow([this](WindowHandle, uint32_t m, uintptr_t w, intptr_t l) {
        received.push_back({m, w, l});
        return intptr_t{0};
    });

    // Pumps until the predicate holds or a generous real-time limit passes.
    template <class Pred>
    bool pumpUntil(Pred pred) {
        // At most 500 turns, each waiting up to 10 ms.
        for (int i = 0; i < 500 && !pred(); ++i)
            loop.processEvents(10);
        return pred();
    }
};

bool readable(int fd) {
    // A zero timeout checks readiness at this moment without waiting.
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
}

} // namespace

TEST_F(Loop, MessagesPostedFromOtherThreadsArriveInOrderOnTheLoopThread) {
    ASSERT_TRUE(loop.valid());
    EXPECT_EQ(EventLoop::current(), &loop);
    const auto loopThread = std::this_thread::get_id();
    std::thread::id seenOn;
    WindowHandle w = loop.createWindow([&](WindowHandle, uint32_t m, uintptr_t wp, intptr_t) {
        received.push_back({m, wp, 0});
        seenOn = std::this_thread::get_id();
        return intptr_t{0};
    });
    std::thread poster([&] {
        // 1000 posts from one other thread, each carrying its index in wParam, so the order can be
        // checked on arrival.
        for (uintptr_t i = 0; i < 1000; ++i)
            loop.postMessage(w, 0x400, i, 0);
    });
    poster.join();
    // After the posts and before any pumping, the handle is readable; that is what wakes a loop
    // sleeping on it.
    EXPECT_TRUE(readable(loop.eventHandle()));
    ASSERT_TRUE(pumpUntil([&] { return received.size() == 1000; }));
    for (uintptr_t i = 0; i < 1000; ++i)
        ASSERT_EQ(received[i].wParam, i);
    EXPECT_EQ(seenOn, loopThread);
    // Once every message is served, the handle is quiet again.
    EXPECT_FALSE(readable(loop.eventHandle()));
}

TEST_F(Loop, MessageToADestroyedWindowIsDropped) {
    loop.postMessage(window, 0x400, 1, 2);
    loop.destroyWindow(window);
    EXPECT_EQ(loop.processEvents(0), 1); // the posted item is served, nobody gets it
    EXPECT_THAT(received, IsEmpty());
    // sendMessage to a destroyed window calls nothing and returns 0.
    EXPECT_EQ(loop.sendMessage(window, 0x400, 0, 0), 0);
}

TEST_F(Loop, TimersFireOnScheduleUnderTheVirtualClock) {
    std::vector<std::pair<char, uint64_t>> fired;
    uint32_t a = loop.setTimer(100, [&](uint32_t) { fired.push_back({'a', clock->tickMs()}); });
    uint32_t b = loop.setTimer(250, [&](uint32_t) { fired.push_back({'b', clock->tickMs()}); });
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);

    clock->advance(99);
    loop.processEvents(0);
    EXPECT_THAT(fired, IsEmpty());
    clock->advance(1);
    loop.processEvents(0);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0], std::make_pair('a', uint64_t{100}));

    // A long gap gives one call per timer, not one per missed period; the next period counts
    // from the call.
    clock->advance(1000);
    loop.processEvents(0);
    // At tick 1100 a and b run once each. a's next run is 1100 + 100 = 1200, so 1199 brings
    // nothing and 1200 brings a, while b waits for 1350.
    ASSERT_EQ(fired.size(), 3u);
    clock->advance(99);
    loop.processEvents(0);
    EXPECT_EQ(fired.size(), 3u);
    clock->advance(1);
    loop.processEvents(0);
    EXPECT_EQ(fired.size(), 4u);
    EXPECT_EQ(fired.back().first, 'a');
}

TEST_F(Loop, AKilledTimerNeverFiresEvenWhenKilledByAnEarlierTimerOfTheSameTurn) {
    int aFired = 0, bFired = 0;
    uint32_t b = 0;
    loop.setTimer(10, [&](uint32_t) {
        ++aFired;
        loop.killTimer(b);
    });
    b = loop.setTimer(10, [&](uint32_t) { ++bFired; });
    uint32_t c = loop.setTimer(5, [&](uint32_t id) { loop.killTimer(id); });
    clock->advance(10);
    // At tick 10 all three timers are due. a runs first and kills b before b's turn, and c kills
    // itself. At tick 110 only a is left, and it runs once, so a counts 2.
    loop.processEvents(0);
    clock->advance(100);
    loop.processEvents(0);
    EXPECT_EQ(aFired, 2);
    EXPECT_EQ(bFired, 0);
    EXPECT_FALSE(loop.killTimer(c)); // it killed itself
    EXPECT_FALSE(loop.killTimer(b));
}

TEST_F(Loop, AMovedTimerRunsAtItsNewTickAndThenKeepsItsPeriod) {
    std::vector<std::pair<char, uint64_t>> fired;
    const uint32_t a = loop.setTimer(10, [&](uint32_t) { fired.push_back({'a', clock->tickMs()}); });
    const uint32_t b = loop.setTimer(10, [&](uint32_t) { fired.push_back({'b', clock->tickMs()}); });
    ASSERT_TRUE(loop.setTimerDue(a, EventLoop::kNeverDue));
    // b, due at 35, is served at the first turn at or after that tick, 40, and then every 10, at
    // 50.
    ASSERT_TRUE(loop.setTimerDue(b, 35));
    for (int i = 0; i < 5; ++i) {
        clock->advance(10);
        loop.processEvents(0);
    }
    // The sleeping timer never ran; the moved one ran at its tick and then on its period.
    EXPECT_EQ(fired, (std::vector<std::pair<char, uint64_t>>{{'b', 40}, {'b', 50}}));

    // Both due in one turn: they run in the order they were set, whatever their due ticks.
    fired.clear();
    loop.setTimerDue(b, 51);
    loop.setTimerDue(a, 55);
    // Both are due at tick 60; a runs first because it was set first.
    clock->advance(10);
    loop.processEvents(0);
    EXPECT_EQ(fired, (std::vector<std::pair<char, uint64_t>>{{'a', 60}, {'b', 60}}));
    loop.killTimer(a);
    // A killed timer cannot be moved.
    EXPECT_FALSE(loop.setTimerDue(a, 70));
}

TEST_F(Loop, HostLookupAnswersThroughTheWindowAndKeepsTheAddressOnlyDuringTheReply) {
    ASSERT_TRUE(resolver->add("server.test", "10.1.2.3"));
    std::optional<in_addr> during;
    WindowHandle w = loop.createWindow([&](WindowHandle, uint32_t m, uintptr_t wp, intptr_t lp) {
        received.push_back({m, wp, lp});
        // The address is read inside the reply, the only time lookupResult holds it; wParam
        // carries the id that lookupHost returned.
        if (selectError(lp) == 0)
            during = loop.lookupResult(static_cast<uint32_t>(wp));
        return intptr_t{0};
    });
    uint32_t good = loop.lookupHost(w, 0x801, "server.test");
    uint32_t bad = loop.lookupHost(w, 0x801, "nowhere.test");
    ASSERT_NE(good, 0u);
    ASSERT_NE(good, bad);
    ASSERT_TRUE(pumpUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received[0].wParam, good);
    EXPECT_EQ(selectError(received[0].lParam), 0);
    ASSERT_TRUE(during.has_value());
    char text[INET_ADDRSTRLEN];
    EXPECT_STREQ(::inet_ntop(AF_INET, &*during, text, sizeof text), "10.1.2.3");
    // Once the reply returns, the result is gone.
    EXPECT_FALSE(loop.lookupResult(good).has_value());
    EXPECT_EQ(received[1].wParam, bad);
    // A name the resolver does not know comes back with kHostNotFound in the error half of lParam.
    EXPECT_EQ(selectError(received[1].lParam), kHostNotFound);
}

TEST(EventLoopCurrent, TheThreadsLoopIsTheLatestAliveOne) {
    EXPECT_EQ(EventLoop::current(), nullptr);
    {
        EventLoop outer;
        EXPECT_EQ(EventLoop::current(), &outer);
        {
            EventLoop inner;
            EXPECT_EQ(EventLoop::current(), &inner);
            // A thread without a loop of its own has no current loop.
            std::thread([] { EXPECT_EQ(EventLoop::current(), nullptr); }).join();
        }
        // Destroying inner makes outer current again, so loops on one thread nest like a stack.
        EXPECT_EQ(EventLoop::current(), &outer);
    }
    EXPECT_EQ(EventLoop::current(), nullptr);
}

TEST(EventLoopShutdown, ALoopWithLookupsStillRunningJoinsItsThreadAndDropsTheAnswers) {
    // A slow name service: a look-up ends only when the loop cancels it.
    struct SlowResolver : Resolver {
        // firstStarted tells the test the first look-up is running; cancel sets the flag that ends
        // that look-up's wait.
        std::promise<void> firstStarted;
        std::atomic<bool> cancelled{false};
        std::atomic<int> calls{0};
        std::optional<in_addr> resolve(const std::string&) override {
            if (++calls == 1)
                firstStarted.set_value();
            while (!cancelled)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return std::nullopt;
        }
        void cancel() override { cancelled = true; }
    };
    auto slow = std::make_shared<SlowResolver>();
    int answers = 0;
    {
        EventLoop loop(std::make_shared<VirtualClock>(), slow);
        WindowHandle w = loop.createWindow([&](WindowHandle, uint32_t message, uintptr_t, intptr_t) {
            answers += message == 0x801;
            return intptr_t{0};
        });
        loop.lookupHost(w, 0x801, "a");
        loop.lookupHost(w, 0x801, "b");
        // The loop goes while the first look-up is under way and the second waits.
        ASSERT_EQ(slow->firstStarted.get_future().wait_for(std::chrono::seconds(30)),
                  std::future_status::ready);
    }
    // Only one call: the second look-up was still waiting behind the first when the loop's
    // destruction cancelled the first.
    EXPECT_EQ(slow->calls, 1); // the second was never started
    // No reply reached the window after the loop was gone.
    EXPECT_EQ(answers, 0);
}

TEST(EventLoopHandle, StaysQuietWhileItsOnlyTimerSleeps) {
    EventLoop loop; // the machine's clock
    int fired = 0;
    const uint32_t id = loop.setTimer(1, [&](uint32_t) { ++fired; });
    loop.setTimerDue(id, EventLoop::kNeverDue);
    // With the only timer asleep, a 50 ms wait serves nothing and leaves the handle quiet.
    EXPECT_EQ(loop.processEvents(50), 0);
    EXPECT_FALSE(readable(loop.eventHandle()));
    // Moved to now, it wakes the handle at once.
    loop.setTimerDue(id, loop.clock().tickMs());
    pollfd p{loop.eventHandle(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    EXPECT_GE(loop.processEvents(0), 1);
    EXPECT_EQ(fired, 1);
}

TEST(EventLoopHandle, BecomesReadableWhenARealTimerIsDueAndQuietAfterItWasServed) {
    EventLoop loop; // the machine's clock
    int fired = 0;
    // Long enough that a loaded machine still checks the handle before the timer is due.
    uint32_t id = loop.setTimer(300, [&](uint32_t) { ++fired; });
    // Readable only once the 300 ms timer is due, not while it is still waiting.
    EXPECT_FALSE(readable(loop.eventHandle()));
    pollfd p{loop.eventHandle(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    EXPECT_GE(loop.processEvents(0), 1);
    EXPECT_EQ(fired, 1);
    loop.killTimer(id);
    // With the timer served and then killed, nothing is due and the handle is quiet.
    EXPECT_FALSE(readable(loop.eventHandle()));
}
