#include "ObservedTickTimer.h"
#include "StallWatch.h"
#include "StaticResolver.h"
#include "TaskScheduler.h"
#include "TickTimer.h"
#include "VirtualClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// A tick timer that records its hooks; optional actions run inside them.
class Probe : public CTickTimer {
public:
    explicit Probe(uint32_t tick) : CTickTimer(tick) {}
    int timeouts = 0;
    int alarms = 0;
    int runs = 0;
    int depth = 0;
    int maxDepth = 0;
    std::function<void()> inTimeout;
    std::function<void()> inRun;

    using CTickTimer::RunL;

protected:
    void RunL() override {
        ++runs;
        maxDepth = std::max(maxDepth, ++depth);
        if (inRun)
            inRun();
        CTickTimer::RunL();
        --depth;
    }
    void OnTimeout() override {
        ++timeouts;
        if (inTimeout)
            inTimeout();
    }
    void OnAlarm() override { ++alarms; }
};

struct Counter : CTickTimerObserver {
    int expired = 0;
    std::function<void()> action;
    void TimerExpired() override {
        ++expired;
        if (action)
            action();
    }
};

struct ActiveTimers : ::testing::Test {
    std::shared_ptr<win32::VirtualClock> clock = std::make_shared<win32::VirtualClock>(
        std::chrono::system_clock::time_point(std::chrono::seconds(1000000)));
    win32::EventLoop loop{clock, std::make_shared<win32::StaticResolver>()};

    // Advances the clock in steps of one tick interval, turning the loop after each.
    void run(uint64_t ms, uint64_t step = 10) {
        for (uint64_t done = 0; done < ms; done += step) {
            clock->advance(step);
            loop.processEvents(0);
        }
    }
};

} // namespace

TEST_F(ActiveTimers, ADeadlineFiresOnTheFirstTickAfterItPassedAndThenPeriodically) {
    Probe t(10);
    ASSERT_NE(t.timerId(), 0u);
    EXPECT_TRUE(t.isInactive());
    t.After(2000);
    run(2000);
    EXPECT_EQ(t.timeouts, 0); // exactly 2000 ms is not past the deadline
    run(10);
    EXPECT_EQ(t.timeouts, 1);
    run(2000);
    EXPECT_EQ(t.timeouts, 1);
    run(10);
    EXPECT_EQ(t.timeouts, 2);
}

TEST_F(ActiveTimers, AfterZeroFiresOnEveryTickWhoseCountAdvanced) {
    Probe t(10);
    t.After(0);
    loop.processEvents(0);
    EXPECT_EQ(t.timeouts, 0);
    run(30);
    EXPECT_EQ(t.timeouts, 3);
}

TEST_F(ActiveTimers, ACancelledOrResetTimerNeverFiresButKeepsTicking) {
    Probe t(10);
    t.After(100);
    run(50);
    t.Cancel();
    EXPECT_FALSE(t.isInactive()); // still ticking, nothing armed
    run(1000);
    EXPECT_EQ(t.timeouts, 0);
    EXPECT_GT(t.runs, 0);

    // Cancel then After, as a disconnect handler does: a fresh deadline from now.
    t.After(100);
    run(100);
    EXPECT_EQ(t.timeouts, 0);
    run(10);
    EXPECT_EQ(t.timeouts, 1);

    Probe r(10);
    r.After(10);
    r.Reset();
    run(1000);
    EXPECT_EQ(r.timeouts, 0);
    EXPECT_EQ(r.runs, 0); // a reset timer is inactive
}

// However a timer was stopped, from outside or from inside its own RunL, After arms it afresh.
TEST_F(ActiveTimers, AfterArmsAStoppedTimerAgain) {
    for (const bool insideRunL : {false, true}) {
        SCOPED_TRACE(insideRunL ? "stopped inside RunL" : "stopped from outside");
        Probe t(10);
        t.inTimeout = [&] {
            if (insideRunL)
                t.StopTimer();
        };
        t.After(20);
        run(30);
        if (!insideRunL)
            t.StopTimer();
        const int fired = t.timeouts;
        ASSERT_EQ(fired, 1);
        t.After(100);
        run(100);
        EXPECT_EQ(t.timeouts, fired);
        run(10);
        EXPECT_EQ(t.timeouts, fired + 1);
    }
}

TEST_F(ActiveTimers, CancelInsideRunLDoesNothingAndAfterInsideRunLRearmsFromNow) {
    Probe t(10);
    t.inTimeout = [&] { t.Cancel(); };
    t.After(20);
    run(30);
    EXPECT_EQ(t.timeouts, 1);
    run(30);
    EXPECT_EQ(t.timeouts, 2); // the Cancel inside did not stop it

    Probe u(10);
    u.inTimeout = [&] { u.After(100); };
    u.After(10);
    run(20);
    EXPECT_EQ(u.timeouts, 1);
    run(100);
    EXPECT_EQ(u.timeouts, 1);
    run(10);
    EXPECT_EQ(u.timeouts, 2);
}

TEST_F(ActiveTimers, ANestedLoopInsideRunLRunsOtherTimersButNeverReentersThisOne) {
    Probe other(10);
    other.After(0);
    Probe t(10);
    bool nested = false;
    t.inRun = [&] {
        if (nested)
            return;
        nested = true;
        // A modal loop: time passes and the loop turns while RunL is still running.
        for (int i = 0; i < 5; ++i) {
            clock->advance(10);
            loop.processEvents(0);
        }
    };
    t.After(0);
    int otherBefore = other.timeouts;
    run(10);
    EXPECT_EQ(t.maxDepth, 1);
    EXPECT_GE(other.timeouts - otherBefore, 5);
    run(10);
    EXPECT_GE(t.runs, 2); // ticks reach it again once RunL returned
}

TEST_F(ActiveTimers, TwoTimersWithDifferentTicksRunIndependently) {
    Probe fast(10), slow(50);
    fast.After(0);
    slow.After(0);
    run(100);
    EXPECT_EQ(fast.runs, 10);
    EXPECT_EQ(slow.runs, 2);
}

TEST_F(ActiveTimers, AnAlarmFiresOnceAfterItsCalendarTime) {
    Probe t(10);
    t.At(1000000 + 2);
    run(2000);
    EXPECT_EQ(t.alarms, 0); // 1000002 is not after 1000002
    run(1000);
    EXPECT_EQ(t.alarms, 1);
    run(5000);
    EXPECT_EQ(t.alarms, 1);
}

TEST_F(ActiveTimers, ObservedTimerReportsOnlyAfterItWasArmed) {
    Counter counter;
    auto timer = CObservedTickTimer::create(10, counter);
    EXPECT_FALSE(timer->isInactive());
    run(5000);
    EXPECT_EQ(counter.expired, 0);
    timer->After(2000);
    run(2010);
    EXPECT_EQ(counter.expired, 1);
    timer->At(0); // an alarm long past also reaches the observer
    run(10);
    EXPECT_EQ(counter.expired, 2);
}

TEST_F(ActiveTimers, AnObserverMayFreeItsTimerFromInsideTheCallback) {
    // Through the deadline and through the alarm, whose time is cleared after the callback.
    for (const bool alarm : {false, true}) {
        SCOPED_TRACE(alarm ? "alarm" : "deadline");
        Counter counter;
        std::unique_ptr<CObservedTickTimer> timer = CObservedTickTimer::create(10, counter);
        counter.action = [&] { timer.reset(); };
        if (alarm)
            timer->At(0);
        else
            timer->After(10);
        run(100);
        EXPECT_EQ(counter.expired, 1);
        EXPECT_EQ(timer, nullptr);
    }
}

TEST_F(ActiveTimers, AFreedTimerIsNeverReachedAgain) {
    auto t = std::make_unique<Probe>(10);
    t->After(0);
    run(20);
    uint32_t id = t->timerId();
    t.reset();
    EXPECT_FALSE(loop.killTimer(id)); // its system timer went with it
    run(100);
}

TEST(ActiveTimersWithoutLoop, AnObjectMadeWithoutALoopHasNoTimerUntilSetActiveFindsOne) {
    Probe t(10);
    EXPECT_EQ(t.timerId(), 0u);
    t.After(20); // no loop yet: still no timer, so nothing can tick
    EXPECT_EQ(t.timerId(), 0u);
    auto clock = std::make_shared<win32::VirtualClock>();
    win32::EventLoop loop(clock, std::make_shared<win32::StaticResolver>());
    CTaskScheduler::Add(t);
    EXPECT_NE(t.timerId(), 0u);
    EXPECT_FALSE(t.isInactive());
    t.After(20);
    for (int i = 0; i < 3; ++i) {
        clock->advance(10);
        loop.processEvents(0);
    }
    EXPECT_EQ(t.timeouts, 1);
    t.StopTimer();
    EXPECT_EQ(t.timerId(), 0u);
}

TEST_F(ActiveTimers, RestartTimerKeepsTheActiveStateAndChangesTheTick) {
    Probe t(10);
    t.After(0);
    t.RestartTimer(50);
    EXPECT_EQ(t.tickInterval(), 50u);
    EXPECT_FALSE(t.isInactive());
    run(100);
    EXPECT_EQ(t.runs, 2);
}

// A timer whose only work is its deadline costs the loop no turn until it is due, and fires on the
// first turn just past it; an alarm looks at the calendar once a second meanwhile.
TEST_F(ActiveTimers, AnObservedTimerTurnsTheLoopOnlyWhenItIsDue) {
    struct Case {
        const char* name;
        std::function<void(CObservedTickTimer&, int64_t calendarSeconds)> arm;
        uint64_t firesAt; // ms from the start, in 10 ms steps
        int turnsBefore;  // turns of the loop before it fires
    };
    const Case cases[] = {
        {"deadline", [](CObservedTickTimer& t, int64_t) { t.After(2000); }, 2010, 0},
        {"deadline brought forward",
         [](CObservedTickTimer& t, int64_t) {
             t.After(5000);
             t.NoLaterThan(300);
         },
         310, 0},
        {"alarm", [](CObservedTickTimer& t, int64_t now) { t.At(now + 2); }, 3000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On a whole second of the calendar, which started on one.
        clock->advance((1000 - clock->tickMs() % 1000) % 1000);
        Counter counter;
        auto timer = CObservedTickTimer::create(10, counter);
        c.arm(*timer, 1000000 + static_cast<int64_t>(clock->tickMs() / 1000));
        const uint64_t start = clock->tickMs();
        uint64_t firedAt = 0;
        int turnsBefore = 0;
        while (firedAt == 0 && clock->tickMs() - start < 4000) {
            clock->advance(10);
            const int served = loop.processEvents(0);
            if (counter.expired == 0)
                turnsBefore += served;
            else
                firedAt = clock->tickMs() - start;
        }
        EXPECT_EQ(firedAt, c.firesAt);
        EXPECT_EQ(turnsBefore, c.turnsBefore);
        // Reset, it sleeps for good.
        timer->Reset();
        int served = 0;
        for (int i = 0; i < 500; ++i) {
            clock->advance(10);
            served += loop.processEvents(0);
        }
        EXPECT_EQ(served, 0);
        EXPECT_EQ(counter.expired, 1);
    }
}

// Timers due in the same turn run in the order they were made, sleeping or ticking, whatever
// their deadlines.
TEST_F(ActiveTimers, TimersDueInOneTurnRunInTheOrderTheyWereMade) {
    std::vector<char> order;
    Counter first, third;
    first.action = [&] { order.push_back('1'); };
    third.action = [&] { order.push_back('3'); };
    auto a = CObservedTickTimer::create(10, first);
    Probe b(10);
    b.inTimeout = [&] { order.push_back('2'); };
    auto c = CObservedTickTimer::create(10, third);
    c->After(20);
    b.After(50);
    a->After(100);
    clock->advance(200);
    loop.processEvents(0);
    EXPECT_EQ(order, (std::vector<char>{'1', '2', '3'}));
}

// A stall watch over a connection whose written bytes the test holds as queued.
struct StallWatchFixture : ActiveTimers {
    size_t queued = 0;
    uint64_t stalledAt = 0;
    std::optional<CStallWatch::Stall> stall;
    CStallWatch watch{[this](CStallWatch::Stall s) {
                          stalledAt = clock->tickMs();
                          stall = s;
                      },
                      [this] { return queued; }};

    // Runs until the watch stalls, at most limit: whether it did.
    bool runUntilStalled(uint64_t limit) {
        const uint64_t begun = clock->tickMs();
        while (!stall && clock->tickMs() - begun < limit)
            run(100, 100);
        return stall.has_value();
    }
    // It stalled for the reason a minute (and at most a tick more) after from.
    void expectStalledAMinuteAfter(uint64_t from, CStallWatch::Stall why) {
        ASSERT_TRUE(runUntilStalled(3 * CStallWatch::kStallLimitMs));
        EXPECT_EQ(stall, why);
        EXPECT_GE(stalledAt - from, uint64_t{CStallWatch::kStallLimitMs});
        EXPECT_LE(stalledAt - from, uint64_t{CStallWatch::kStallLimitMs} + 1000);
        stall.reset();
    }
};

// A unit begun whose bytes trickle in, one every 10 s for three minutes, keeps the connection:
// alive means bytes keep arriving. A minute with nothing ends it, counted from the latest byte.
// A unit finished with none open behind it stops the watch.
TEST_F(StallWatchFixture, BytesThatKeepArrivingKeepTheConnectionAndAMinuteOfNothingEndsIt) {
    watch.received(false, true);
    for (int i = 0; i < 18; ++i) {
        run(10000, 100);
        watch.received(false, true);
    }
    EXPECT_FALSE(stall.has_value());
    expectStalledAMinuteAfter(clock->tickMs(), CStallWatch::Stall::UnitUnfinished);

    watch.received(false, true);
    run(30000, 100);
    watch.received(true, false);
    EXPECT_FALSE(runUntilStalled(3 * CStallWatch::kStallLimitMs));
}

// A request the server answers is awaited only once its last byte has left: on a slow link the
// bytes ahead of it may take minutes. From then, a minute with nothing received ends the
// connection, however many requests went out after it, and the first names the stall; bytes that
// arrive start the minute again and a whole unit answers it.
TEST_F(StallWatchFixture, AnAnswerIsAwaitedFromWhenTheRequestHasLeft) {
    queued = 6000;
    watch.sent(6000);
    watch.awaitAnswer(AwaitedAnswer::KeepAlive);
    run(120000, 100);
    EXPECT_FALSE(stall.has_value()) << "still leaving";
    EXPECT_TRUE(watch.traffic().leaving);
    EXPECT_EQ(watch.traffic().lastLeft, clock->tickMs());

    queued = 0;
    run(1000, 100);
    const uint64_t left = clock->tickMs();
    EXPECT_FALSE(watch.traffic().leaving);
    EXPECT_EQ(watch.traffic().lastLeft, left);
    // A later request, gone at once, keeps the first one's minute.
    run(30000, 100);
    watch.sent(10);
    watch.awaitAnswer(AwaitedAnswer::Message);
    expectStalledAMinuteAfter(left, CStallWatch::Stall::Unanswered);

    // A request that went at once is awaited at once.
    watch.stop();
    uint64_t asked = clock->tickMs();
    watch.sent(10);
    watch.awaitAnswer(AwaitedAnswer::Message);
    expectStalledAMinuteAfter(asked, CStallWatch::Stall::Unacknowledged);

    asked = clock->tickMs();
    watch.sent(10);
    watch.awaitAnswer(AwaitedAnswer::KeepAlive);
    run(50000, 100);
    watch.received(false, true);
    watch.received(true, false);
    EXPECT_FALSE(runUntilStalled(3 * CStallWatch::kStallLimitMs)) << "answered";
    EXPECT_EQ(watch.traffic().lastArrival, asked + 50000);
}

// A unit that came in two blocks and was finished with none open behind it stops the watch; every
// later unit is watched again, from its own beginning.
TEST_F(StallWatchFixture, AStallWatchKeepsWatchingAfterASplitUnitFinished) {
    for (int unit = 0; unit < 2; ++unit) {
        SCOPED_TRACE(unit);
        watch.received(false, true);
        run(1000, 100);
        watch.received(true, false);
        run(1000, 100);
        const uint64_t begun = clock->tickMs();
        watch.received(false, true);
        expectStalledAMinuteAfter(begun, CStallWatch::Stall::UnitUnfinished);
    }
}

// Bytes that trickle in, one every 50 s inside a unit that never finishes, keep no answer awaited
// for good: five minutes after the request was written the connection ends, also when the request
// itself is still leaving then. A unit finished in time answers it.
TEST_F(StallWatchFixture, AnAnswerNotComeWithinTheMostEndsTheConnectionThoughBytesTrickleIn) {
    struct Case {
        const char* name;
        size_t stillQueued;
        bool answered;
    };
    for (const Case& c : {Case{"gone at once", 0, false}, Case{"still leaving", 6000, false},
                          Case{"answered at four minutes", 0, true}}) {
        SCOPED_TRACE(c.name);
        watch.stop();
        stall.reset();
        queued = c.stillQueued;
        const uint64_t asked = clock->tickMs();
        watch.sent(6000);
        watch.awaitAnswer(AwaitedAnswer::Message);
        watch.received(false, true);
        for (uint64_t t = 50000; !stall && t < 2 * CStallWatch::kAnswerMostMs; t += 50000) {
            run(50000, 100);
            watch.received(c.answered && t == 250000, true);
        }
        if (c.answered) {
            EXPECT_FALSE(stall.has_value());
            continue;
        }
        ASSERT_TRUE(stall.has_value());
        EXPECT_EQ(stall, CStallWatch::Stall::AnswerOverdue);
        EXPECT_GE(stalledAt - asked, uint64_t{CStallWatch::kAnswerMostMs});
        EXPECT_LE(stalledAt - asked, uint64_t{CStallWatch::kAnswerMostMs} + 1000);
    }
}
