/*
 * Watches one connection for three stalls: a protocol unit left open, a request that has left but
 * gets no answer, and a request older than kAnswerMostMs since it was written. received, sent and
 * awaitAnswer record times and counts, then call rearm. rearm sets the timer for the soonest
 * deadline from due(), or for a tick sooner while written bytes still sit queued. written counts
 * the bytes handed over and queued() gives how many have not gone yet, so comparing against
 * requestEnd shows when the request has left. OnTimeout reports at most one stall, after clearing
 * the state that raised it.
 */
#include "StallWatch.h"

#include <algorithm>
#include <utility>

CStallWatch::CStallWatch(std::function<void(Stall)> onStall, std::function<size_t()> queued)
    : CTickTimer(kTickMs, Wake::WhenDue), onStall(std::move(onStall)), queued(std::move(queued)) {
    // No ticks while nothing is open.
    StopTimer();
}

CStallWatch::~CStallWatch() {
    Cancel();
}

void CStallWatch::received(bool unitFinished, bool unitOpenAtEnd) {
    lastArrival = TickCount();
    if (unitFinished)
        forgetRequest();
    unitOpen = unitOpenAtEnd;
    rearm();
}

void CStallWatch::sent(size_t count) {
    written += count;
    lastLeft = TickCount();
    leaving = true;
    noteLeaving();
    rearm();
}

// When a request is already awaited it keeps its deadlines, and this second one is not tracked.
void CStallWatch::awaitAnswer(AwaitedAnswer what) {
    if (requestEnd)
        return;
    // Example: with 300 bytes written so far, requestEnd is 300. With 120 still queued, 180 are
    // gone, so answerFrom is set only once at least 300 have gone.
    requestEnd = written;
    awaited = what;
    askedAt = TickCount();
    noteLeaving();
    rearm();
}

void CStallWatch::stop() {
    unitOpen = false;
    leaving = false;
    written = 0;
    forgetRequest();
    StopTimer();
}

void CStallWatch::forgetRequest() {
    requestEnd.reset();
    answerFrom.reset();
}

LinkTraffic CStallWatch::traffic() const {
    return {lastArrival, leaving ? TickCount() : lastLeft, leaving};
}

void CStallWatch::noteLeaving() {
    const uint64_t now = TickCount();
    uint64_t gone = written;
    if (leaving) {
        gone -= std::min<uint64_t>(queued(), written);
        // Seen at a tick: they went at the latest now.
        lastLeft = now;
        leaving = gone < written;
    }
    // With nothing leaving, every written byte counts as gone, so a request awaited at that point
    // starts its answer clock at once.
    if (requestEnd && !answerFrom && gone >= *requestEnd)
        answerFrom = now;
}

std::optional<CStallWatch::Due> CStallWatch::due() const {
    std::optional<Due> soonest;
    const auto consider = [&](uint64_t at, Stall why) {
        if (!soonest || at < soonest->at)
            soonest = Due{at, why};
    };
    if (unitOpen)
        consider(lastArrival + kStallLimitMs, Stall::UnitUnfinished);
    if (answerFrom)
        consider(std::max(*answerFrom, lastArrival) + kStallLimitMs,
                 awaited == AwaitedAnswer::Message ? Stall::Unacknowledged : Stall::Unanswered);
    // Counted from the writing, whether or not the request has left by then.
    if (requestEnd)
        consider(askedAt + kAnswerMostMs, Stall::AnswerOverdue);
    return soonest;
}

void CStallWatch::rearm() {
    std::optional<uint64_t> at;
    if (const std::optional<Due> d = due())
        at = d->at;
    // While bytes are leaving, the timer ticks at least every kTickMs so that noteLeaving sees
    // them go.
    if (leaving)
        at = std::min(at.value_or(UINT64_MAX), TickCount() + kTickMs);
    if (!at) {
        StopTimer();
        return;
    }
    const uint64_t now = TickCount();
    After(static_cast<uint32_t>(*at > now ? *at - now : 0));
}

void CStallWatch::OnTimeout() {
    noteLeaving();
    const std::optional<Due> d = due();
    if (!d || TickCount() < d->at) {
        rearm();
        return;
    }
    const Stall stall = d->why;
    unitOpen = false;
    forgetRequest();
    // Inside RunL Cancel does nothing: Reset clears the deadline, and the timer stops.
    Reset();
    StopTimer();
    // Called last, once the watch is quiet and its timer is stopped.
    onStall(stall);
}
