#pragma once
// An object driven by a thread timer of the library's thread: while it is active, every tick of
// its timer runs RunL. The timer keeps ticking while the object is inactive; the flag alone decides
// whether a tick reaches RunL, and it also keeps RunL from being entered again through a nested
// loop inside it.
//
// An object whose work waits on a deadline names it in WakeAt: its timer then sleeps until that
// tick instead of waking the loop on every tick to find nothing due, and still runs at most once a
// tick interval.
//
// The timer lives on the calling thread's event loop (win32::EventLoop::current()), which must
// outlive the object. Without a loop the object has no timer and stays inactive until a later
// SetActive finds one.
#include "EventLoop.h"

#include <cstdint>
#include <memory>
#include <optional>

class CActiveTask {
public:
    explicit CActiveTask(uint32_t tickInterval);
    // Kills the timer before the memory goes, so no later tick reaches it. Does not call DoCancel.
    virtual ~CActiveTask();
    CActiveTask(const CActiveTask&) = delete;
    CActiveTask& operator=(const CActiveTask&) = delete;

    // Starts the timer again when it has none, keeping what the object has armed (a StopTimer
    // before it already cancelled); then ticks run RunL.
    void SetActive();
    void Deactivate();
    // From outside RunL on an active object: DoCancel, and the object stays active. Inside RunL or
    // on an inactive object: nothing.
    void Cancel();
    void StopTimer();
    // A new timer with this interval; keeps the active state when it starts, else inactive.
    void RestartTimer(uint32_t interval);

    uint32_t timerId() const { return timerId_; }
    uint32_t tickInterval() const { return tickInterval_; }
    bool isInactive() const { return inactive_; }

protected:
    virtual void DoCancel() = 0;
    virtual void RunL() = 0;

    // The tick at which RunL is next wanted (EventLoop::kNeverDue: not until told again), or
    // nothing to tick on every interval. Asked whenever the object changes state and after RunL.
    virtual std::optional<uint64_t> WakeAt() const { return std::nullopt; }
    // Hands WakeAt to the loop again; for changes to what it depends on beyond the calls here.
    void Reschedule();

    // Expires when the object is freed, so code that calls out can tell whether it still exists.
    std::weak_ptr<const char> lifeToken() const { return alive_; }
    // The loop the timer runs on (null while there is none).
    win32::EventLoop* loop() const { return loop_; }

private:
    static void TimerProc(uint32_t timerId);
    bool startTimer(uint32_t interval);
    // After RunL: no sooner than one tick interval on, as a ticking timer would run again.
    void rescheduleAfterRun();

    uint32_t timerId_ = 0;
    uint32_t tickInterval_ = 0;
    bool inactive_ = true;
    win32::EventLoop* loop_ = nullptr;
    std::shared_ptr<const char> alive_ = std::make_shared<const char>('\0');
};
