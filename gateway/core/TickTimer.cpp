#include "TickTimer.h"

#include "SystemClock.h"

#include <chrono>

namespace {

const win32::Clock& clockOf(win32::EventLoop* loop) {
    static const win32::SystemClock machine;
    if (loop)
        return loop->clock();
    return machine;
}

} // namespace

CTickTimer::CTickTimer(uint32_t tickInterval) : CActiveTask(tickInterval) {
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

int64_t CTickTimer::CalendarSeconds() const {
    using namespace std::chrono;
    return duration_cast<seconds>(clockOf(loop()).wallTime().time_since_epoch()).count();
}

void CTickTimer::RunL() {
    // Either handler may free this timer.
    std::weak_ptr<const char> life = lifeToken();
    uint64_t now = TickCount();
    if (DeadlinePassed(now)) {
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
