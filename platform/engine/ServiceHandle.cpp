/*
 * Keeps an epoll set holding a one-shot timerfd and at most one other watched descriptor, for a
 * host to poll. open must come first: arm, drain and watch do nothing while closed. The host arms
 * the timer for the next due time, waits for the set to become readable, then drains the timer and
 * arms it again.
 */
#include "ServiceHandle.h"

#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

namespace kavio::engine {

bool ServiceHandle::open() {
    // A second open keeps the existing set and timer. Only the epoll descriptor is tested.
    if (fd() >= 0)
        return true;
    // Both descriptors are created before any check. On any failure, close releases whichever one
    // was made and resets watched_.
    epoll_.reset(::epoll_create1(EPOLL_CLOEXEC));
    timer_.reset(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
    epoll_event ev{};
    ev.events = EPOLLIN;
    // The event carries the timer's descriptor, so a waiter can tell a timer event from the
    // watched one.
    ev.data.fd = timer_.get();
    if (!epoll_.valid() || !timer_.valid() ||
        ::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, timer_.get(), &ev) != 0) {
        close();
        return false;
    }
    return true;
}

void ServiceHandle::close() {
    epoll_.reset();
    timer_.reset();
    watched_ = -1;
}

void ServiceHandle::arm(std::optional<Clock::duration> in) {
    if (!timer_.valid())
        return;
    itimerspec spec{};
    // With no duration the spec stays all zero, and timerfd_settime then disarms the timer. The
    // interval is always zero, so the timer fires once.
    if (in) {
        // A zero value would disarm the timer: what is due now fires at once instead.
        const auto ns =
            std::max<int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(*in).count(), 1);
        // For example, 1.5 s gives ns = 1500000000, which is tv_sec 1 and tv_nsec 500000000. A
        // negative duration becomes 1 ns.
        spec.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        spec.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    }
    ::timerfd_settime(timer_.get(), 0, &spec, nullptr);
}

void ServiceHandle::drain() {
    uint64_t expiries = 0;
    // The timer is non-blocking, so reading a timer that has not expired fails at once instead of
    // waiting. The result is ignored.
    if (timer_.valid())
        (void)::read(timer_.get(), &expiries, sizeof expiries);
}

void ServiceHandle::watch(int fd) {
    if (fd == watched_ || !epoll_.valid())
        return;
    // The old descriptor is removed before the new one is added. If adding fails, watched_ stays
    // -1, so no later call tries to remove a descriptor that is not in the set.
    if (watched_ >= 0)
        ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, watched_, nullptr);
    watched_ = -1;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    if (fd >= 0 && ::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, fd, &ev) == 0)
        watched_ = fd;
}

} // namespace kavio::engine
