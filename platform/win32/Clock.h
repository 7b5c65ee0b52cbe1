#pragma once
// Where the loop and its users take the time from. Tests hand in a VirtualClock.
#include <chrono>
#include <cstdint>

namespace win32 {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds of a monotonic 64-bit count; never goes back, never wraps.
    virtual uint64_t tickMs() const = 0;
    // The calendar time (for time stamps and alarms).
    virtual std::chrono::system_clock::time_point wallTime() const = 0;
};

} // namespace win32
