#pragma once
// An active object with a relative deadline (After) and a calendar alarm (At). On each tick a
// passed deadline calls OnTimeout and starts again from that tick, so it repeats while the object
// stays active; a passed alarm calls OnAlarm once. Ticks come from the loop's 64-bit monotonic
// clock, so nothing wraps.
//
// A timer made with Wake::WhenDue has no work but its deadline and alarm: it sleeps until the
// deadline has passed or the alarm may have (the calendar is looked at again at least once a
// second, as it may be set), so an armed timer waiting far ahead costs the loop no turns. A
// subclass whose RunL works on every tick keeps Wake::EveryTick and stops its timer when done.
#include "ActiveTask.h"

#include <cstdint>
#include <optional>

class CTickTimer : public CActiveTask {
public:
    enum class Wake { EveryTick, WhenDue };

    explicit CTickTimer(uint32_t tickInterval = 100, Wake wake = Wake::EveryTick);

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
    std::optional<uint64_t> WakeAt() const override;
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

private:
    // The longest a sleeping timer trusts the calendar not to be set meanwhile.
    static constexpr uint64_t kCalendarLookMs = 1000;

    const Wake wake;
};
