#pragma once
// The descriptor a host watches to learn when the service step has something due: an epoll set
// holding a timer armed for the next video frame (or the next settling step) and, while an
// external network runs, the gateway's own descriptor. It becomes readable; the host then runs
// the service step, which drains the timer and arms it again.
#include "UniqueFd.h"

#include <chrono>
#include <optional>

namespace kavio::engine {

class ServiceHandle {
public:
    using Clock = std::chrono::steady_clock;

    // Creates the epoll set and its timer; false (and closed) when the kernel refuses them.
    bool open();
    void close();
    // The epoll set; -1 while closed.
    int fd() const { return epoll_.valid() ? epoll_.get() : -1; }

    // The timer fires once, after `in` (at once for zero or less); nothing disarms it.
    void arm(std::optional<Clock::duration> in);
    // Takes the timer's expiry count, so the set stops being readable for it.
    void drain();
    // Puts this descriptor in the set in place of the one watched before; -1 watches none.
    void watch(int fd);

private:
    win32::UniqueFd epoll_;
    win32::UniqueFd timer_;
    int watched_ = -1;
};

} // namespace kavio::engine
