#pragma once
// Told when an observed tick timer's deadline or alarm passes.

class CTickTimerObserver {
public:
    virtual ~CTickTimerObserver() = default;
    virtual void TimerExpired() = 0;
};
