/*
 * Wraps a tick timer so that each timeout or alarm reaches an observer it does not own. create
 * resets the new timer and adds it to the task scheduler before handing it out, and destruction
 * cancels it.
 */
#include "ObservedTickTimer.h"

#include "TaskScheduler.h"

CObservedTickTimer::CObservedTickTimer(uint32_t tickInterval, CTickTimerObserver& observer)
    : CTickTimer(tickInterval, Wake::WhenDue), observer(&observer) {}

std::unique_ptr<CObservedTickTimer> CObservedTickTimer::create(uint32_t tickInterval,
                                                               CTickTimerObserver& observer) {
    std::unique_ptr<CObservedTickTimer> timer(new CObservedTickTimer(tickInterval, observer));
    timer->Reset();
    CTaskScheduler::Add(*timer);
    return timer;
}

CObservedTickTimer::~CObservedTickTimer() {
    Cancel();
}

void CObservedTickTimer::OnTimeout() {
    observer->TimerExpired();
}
