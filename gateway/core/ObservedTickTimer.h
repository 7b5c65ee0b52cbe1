#pragma once
// A tick timer that tells an observer (not owned) when its deadline or alarm passes. It sleeps
// until one is due, so the tick interval only bounds how often it can fire.
#include "TickTimer.h"
#include "TickTimerObserver.h"

#include <memory>

class CObservedTickTimer : public CTickTimer {
public:
    // Active, with neither deadline nor alarm: nothing reaches the observer before After.
    static std::unique_ptr<CObservedTickTimer> create(uint32_t tickInterval, CTickTimerObserver& observer);
    ~CObservedTickTimer() override;

protected:
    void OnTimeout() override;
    void OnAlarm() override { OnTimeout(); }

private:
    CObservedTickTimer(uint32_t tickInterval, CTickTimerObserver& observer);

    CTickTimerObserver* observer;
};
