#pragma once
// The machine's clocks: CLOCK_MONOTONIC for ticks, the system clock for calendar time.
#include "Clock.h"

namespace win32 {

class SystemClock final : public Clock {
public:
    uint64_t tickMs() const override;
    std::chrono::system_clock::time_point wallTime() const override;
};

} // namespace win32
