/*
 * Keeps ticks and calendar time as two atomic millisecond counters: advance moves both by the same
 * amount, and setWallTime moves only the calendar one.
 */
#include "VirtualClock.h"

namespace win32 {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

VirtualClock::VirtualClock(std::chrono::system_clock::time_point wall) {
    setWallTime(wall);
}

std::chrono::system_clock::time_point VirtualClock::wallTime() const {
    // Rebuilds the time point from whole milliseconds since the epoch.
    return std::chrono::system_clock::time_point{} +
           duration_cast<std::chrono::system_clock::duration>(milliseconds(wallMs_.load()));
}

void VirtualClock::advance(uint64_t ms) {
    ticks_ += ms;
    wallMs_ += static_cast<int64_t>(ms);
}

void VirtualClock::setWallTime(std::chrono::system_clock::time_point wall) {
    // Sub-millisecond parts are dropped: 2.7 ms after the epoch is kept as 2 ms, since
    // duration_cast truncates toward zero.
    wallMs_ = duration_cast<milliseconds>(wall.time_since_epoch()).count();
}

} // namespace win32
