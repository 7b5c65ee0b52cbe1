/*
 * Reads the real clocks: ticks in whole milliseconds from steady_clock, which never goes back, and
 * calendar time from system_clock.
 */
#include "SystemClock.h"

namespace win32 {

uint64_t SystemClock::tickMs() const {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::chrono::system_clock::time_point SystemClock::wallTime() const {
    return std::chrono::system_clock::now();
}

} // namespace win32
