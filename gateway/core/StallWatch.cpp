#include "StallWatch.h"

#include <utility>

CStallWatch::CStallWatch(std::function<void()> onStall)
    : CTickTimer(kTickMs, Wake::WhenDue), onStall(std::move(onStall)) {
    // No ticks while nothing is open.
    StopTimer();
}

CStallWatch::~CStallWatch() {
    Cancel();
}

void CStallWatch::received(bool unitFinished, bool unitOpen) {
    if (!unitOpen) {
        stop();
        return;
    }
    // A unit open since an earlier block keeps its deadline: bytes alone are no progress.
    if (watching && !unitFinished)
        return;
    watching = true;
    After(kStallLimitMs);
}

void CStallWatch::stop() {
    if (!watching)
        return;
    watching = false;
    StopTimer();
}

void CStallWatch::OnTimeout() {
    watching = false;
    // Inside RunL Cancel does nothing: Reset clears the deadline, and the timer stops.
    Reset();
    StopTimer();
    onStall();
}
