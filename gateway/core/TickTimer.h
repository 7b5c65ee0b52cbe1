#pragma once
// An active object with a relative deadline (After) and a calendar alarm (At). On each tick a
// passed deadline calls OnTimeout and starts again from that tick, so it repeats while the object
// stays active; a passed alarm calls OnAlarm once. Ticks come from the loop's 64-bit monotonic
// clock, so nothing wraps.
#include "ActiveTask.h"

#include <cstdint>
#include <optional>

class CTickTimer : public CActiveTask {
public:
    explicit CTickTimer(uint32_t tickInterval = 100);

    // No deadline, no alarm, inactive.
    void Reset();
    // Arms the deadline ms from now (again from now when already armed) and activates.
    void After(uint32_t ms);
    // Arms the deadline ms from now unless an armed one passes sooner: never postpones.
    void NoLaterThan(uint32_t ms);
    // Arms the alarm for the calendar time (seconds since 1970 UTC) and activates.
    void At(int64_t calendarSeconds);
    // Milliseconds of the loop's monotonic clock.
    uint64_t TickCount() const;

protected:
    void DoCancel() override { Reset(); }
    void RunL() override;
    virtual void OnTimeout() {}
    virtual void OnAlarm() {}

    // For subclasses that test the deadline in their own RunL: armed, and now is strictly past
    // start + timeout. A reset timer never passes.
    bool DeadlinePassed(uint64_t now) const { return deadlineArmed && now > startTick + timeout; }
    int64_t CalendarSeconds() const;

    uint32_t timeout = 0;
    uint64_t startTick = 0;
    bool deadlineArmed = false;
    std::optional<int64_t> alarmTime;
};
