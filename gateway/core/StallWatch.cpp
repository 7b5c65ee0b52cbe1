#include "StallWatch.h"

#include <algorithm>
#include <utility>

CStallWatch::CStallWatch(std::function<void(Stall)> onStall)
    : CTickTimer(kTickMs, Wake::WhenDue), onStall(std::move(onStall)) {
    // No ticks while nothing is open.
    StopTimer();
}

CStallWatch::~CStallWatch() {
    Cancel();
}

void CStallWatch::received(bool unitFinished, bool unitOpen) {
    bool changed = false;
    if (unitFinished && answerBy) {
        answerBy.reset();
        changed = true;
    }
    if (!unitOpen) {
        changed = changed || unitBy.has_value();
        unitBy.reset();
    } else if (!unitBy || unitFinished) {
        // A unit open since an earlier block keeps its deadline: bytes alone are no progress.
        unitBy = TickCount() + kStallLimitMs;
        changed = true;
    }
    if (changed)
        rearm();
}

void CStallWatch::awaitAnswer() {
    if (answerBy)
        return;
    answerBy = TickCount() + kStallLimitMs;
    rearm();
}

void CStallWatch::stop() {
    unitBy.reset();
    answerBy.reset();
    StopTimer();
}

void CStallWatch::rearm() {
    if (!unitBy && !answerBy) {
        StopTimer();
        return;
    }
    const uint64_t due = std::min(unitBy.value_or(UINT64_MAX), answerBy.value_or(UINT64_MAX));
    const uint64_t now = TickCount();
    After(static_cast<uint32_t>(due > now ? due - now : 0));
}

void CStallWatch::OnTimeout() {
    const uint64_t now = TickCount();
    Stall stall;
    if (unitBy && now >= *unitBy)
        stall = Stall::UnitUnfinished;
    else if (answerBy && now >= *answerBy)
        stall = Stall::Unanswered;
    else {
        rearm();
        return;
    }
    unitBy.reset();
    answerBy.reset();
    // Inside RunL Cancel does nothing: Reset clears the deadline, and the timer stops.
    Reset();
    StopTimer();
    onStall(stall);
}
