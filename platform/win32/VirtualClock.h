#pragma once
// A clock that moves only when told to. Both readings advance together, so timers, deadlines and
// time stamps stay in step in virtual time.
#include "Clock.h"

#include <atomic>

namespace win32 {

class VirtualClock final : public Clock {
public:
    // Starts at tick 0 and at the given calendar time.
    explicit VirtualClock(
        std::chrono::system_clock::time_point wall = std::chrono::system_clock::time_point{});

    uint64_t tickMs() const override { return ticks_.load(); }
    std::chrono::system_clock::time_point wallTime() const override;

    void advance(uint64_t ms);
    // Moves the calendar reading only; ticks stay where they are.
    void setWallTime(std::chrono::system_clock::time_point wall);

private:
    std::atomic<uint64_t> ticks_{0};
    std::atomic<int64_t> wallMs_{0};
};

} // namespace win32
