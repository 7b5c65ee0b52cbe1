#include "ActiveTask.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Routes each tick by timer id to the object that owns the timer.
std::unordered_map<uint32_t, CActiveTask*>& timerMap() {
    static std::unordered_map<uint32_t, CActiveTask*> map;
    return map;
}

} // namespace

CActiveTask::CActiveTask(uint32_t tickInterval) : tickInterval_(tickInterval) {
    // Kept also when no timer starts, so a later SetActive retries with the object's own tick.
    startTimer(tickInterval);
}

CActiveTask::~CActiveTask() {
    if (timerId_ != 0) {
        timerMap().erase(timerId_);
        if (loop_)
            loop_->killTimer(timerId_);
        timerId_ = 0;
    }
}

bool CActiveTask::startTimer(uint32_t interval) {
    win32::EventLoop* loop = win32::EventLoop::current();
    if (!loop)
        return false;
    uint32_t id = loop->setTimer(interval, &CActiveTask::TimerProc);
    if (id == 0)
        return false;
    loop_ = loop;
    timerId_ = id;
    timerMap()[id] = this;
    return true;
}

void CActiveTask::Reschedule() {
    if (timerId_ == 0 || !loop_)
        return;
    if (std::optional<uint64_t> at = WakeAt())
        loop_->setTimerDue(timerId_, *at);
}

void CActiveTask::rescheduleAfterRun() {
    if (timerId_ == 0 || !loop_)
        return;
    if (std::optional<uint64_t> at = WakeAt())
        loop_->setTimerDue(timerId_, std::max(*at, loop_->clock().tickMs() + tickInterval_));
}

void CActiveTask::SetActive() {
    // Without a timer nothing runs that a restart would have to cancel: a cancel here would wipe
    // the work the caller has just armed (After after StopTimer).
    if (timerId_ == 0)
        startTimer(tickInterval_);
    inactive_ = false;
    Reschedule();
}

void CActiveTask::Deactivate() {
    inactive_ = true;
    Reschedule();
}

void CActiveTask::Cancel() {
    if (inactive_)
        return;
    DoCancel();
    inactive_ = false;
    Reschedule();
}

void CActiveTask::StopTimer() {
    Cancel();
    if (timerId_ != 0) {
        timerMap().erase(timerId_);
        if (loop_)
            loop_->killTimer(timerId_);
    }
    timerId_ = 0;
}

void CActiveTask::RestartTimer(uint32_t interval) {
    bool wasInactive = inactive_;
    StopTimer();
    if (startTimer(interval)) {
        tickInterval_ = interval;
        inactive_ = wasInactive;
        Reschedule();
    } else {
        inactive_ = true;
    }
}

void CActiveTask::TimerProc(uint32_t timerId) {
    auto it = timerMap().find(timerId);
    if (it == timerMap().end())
        return;
    CActiveTask* task = it->second;
    if (task->inactive_ || task->timerId_ == 0)
        return;
    std::weak_ptr<const char> alive = task->alive_;
    task->inactive_ = true;
    task->RunL();
    // RunL may have destroyed the object (a callback that stops its own transport).
    if (alive.expired())
        return;
    task->inactive_ = false;
    task->rescheduleAfterRun();
}
