/*
 * Keeps a relative deadline and a calendar alarm on the loop's clock, or on the machine's own
 * clock for a timer without a loop. After, NoLaterThan and At set the shared fields. WakeAt turns
 * them into the tick at which a WhenDue timer next needs a turn, and RunL checks both on each
 * turn. RunL holds a weak life token across the handlers and returns at once when one of them has
 * freed the timer.
 */
#include "TickTimer.h"

#include "SystemClock.h"

#include <algorithm>
#include <chrono>

namespace {

// One static system clock serves every timer that has no loop.
const win32::Clock& clockOf(win32::EventLoop* loop) {
    static const win32::SystemClock machine;
    if (loop)
        return loop->clock();
    return machine;
}

} // namespace

CTickTimer::CTickTimer(uint32_t tickInterval, Wake wake) : CActiveTask(tickInterval), wake(wake) {
    Reset();
}

void CTickTimer::Reset() {
    timeout = 0;
    startTick = 0;
    deadlineArmed = false;
    alarmTime.reset();
    Deactivate();
}

void CTickTimer::After(uint32_t ms) {
    timeout = ms;
    startTick = TickCount();
    deadlineArmed = true;
    SetActive();
}

void CTickTimer::NoLaterThan(uint32_t ms) {
    // Keeps the armed deadline when it falls no later: start 1000 with timeout 500 is due at 1500,
    // and at tick 1200 with ms 400 the new one would be 1600, so 1500 stays.
    if (deadlineArmed && startTick + timeout <= TickCount() + ms) {
        SetActive();
        return;
    }
    After(ms);
}

void CTickTimer::At(int64_t calendarSeconds) {
    alarmTime = calendarSeconds;
    SetActive();
}

uint64_t CTickTimer::TickCount() const {
    return clockOf(loop()).tickMs();
}

std::optional<uint64_t> CTickTimer::WakeAt() const {
    if (wake == Wake::EveryTick)
        return std::nullopt;
    uint64_t at = win32::EventLoop::kNeverDue;
    if (isInactive())
        return at;
    if (deadlineArmed)
        at = startTick + timeout + 1; // strictly past the deadline
    if (alarmTime) {
        // The alarm passes once the calendar reaches the next whole second after it.
        using namespace std::chrono;
        const int64_t wallMs =
            duration_cast<milliseconds>(clockOf(loop()).wallTime().time_since_epoch()).count();
        uint64_t wait = kCalendarLookMs;
        // Example: at wall time 10400 ms, an alarm for second 10 waits 600 ms, to 11000, the first
        // moment CalendarSeconds exceeds it; one for second 11 waits the cap of 1000.
        if (*alarmTime <= wallMs / 1000 + 1) {
            const int64_t left = (*alarmTime + 1) * 1000 - wallMs;
            wait = std::min<uint64_t>(static_cast<uint64_t>(std::max<int64_t>(left, 0)), kCalendarLookMs);
        }
        at = std::min(at, TickCount() + wait);
    }
    return at;
}

int64_t CTickTimer::CalendarSeconds() const {
    using namespace std::chrono;
    return duration_cast<seconds>(clockOf(loop()).wallTime().time_since_epoch()).count();
}

void CTickTimer::RunL() {
    // Either handler may free this timer.
    std::weak_ptr<const char> life = lifeToken();
    uint64_t now = TickCount();
    if (DeadlinePassed(now)) {
        // Restarting from this tick makes the deadline come round again every timeout while the
        // timer stays active.
        startTick = now;
        OnTimeout();
        if (life.expired())
            return;
    }
    if (alarmTime && CalendarSeconds() > *alarmTime) {
        OnAlarm();
        if (life.expired())
            return;
        alarmTime.reset();
    }
}
