/*
 * Runs one thread's message queue on an epoll set that holds an eventfd, a timerfd and the
 * descriptors of sockets and readable watches, each under its own key. Other threads write to the
 * eventfd after posting work, and the timerfd is armed for the earliest due timer. serveRound
 * waits on the set and dispatches socket and reader events by key. It then runs the tasks that
 * were already queued and the timers whose due tick has passed, and re-arms the timerfd. Look-up
 * answers come back as posted tasks, so they are handled on the loop's thread. Timer ticks come
 * from the injected Clock, while processEvents measures its wait with the steady clock.
 */
#include "EventLoop.h"

#include "AsyncSocket.h"
#include "SystemClock.h"
#include "SystemResolver.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <limits>
#include <vector>

namespace win32 {

namespace {

// These are fixed epoll keys for the two internal descriptors; socket and reader keys start at 16,
// so they never collide with these.
constexpr uint64_t kWakeKey = 1;
constexpr uint64_t kTimerKey = 2;

// Each constructor sets this, and the destructor restores the previous loop only while this loop
// is still the current one.
thread_local EventLoop* currentLoop = nullptr;

// Timer ids are unique in the process, so a map keyed by them never mixes two loops' timers.
std::atomic<uint32_t> nextTimerId{1};

// Skips 0 when the counter wraps, since 0 is what setTimer returns on failure.
uint32_t newTimerId() {
    uint32_t id = nextTimerId++;
    if (id == 0)
        id = nextTimerId++;
    return id;
}

// Reading resets the eventfd or timerfd counter so epoll stops reporting it; the descriptors are
// non-blocking, so an empty counter ends the read with EAGAIN, and only EINTR is retried.
void drainCounter(int fd) {
    uint64_t count = 0;
    while (::read(fd, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

// Real elapsed time for the deadline in processEvents, independent of the injected clock.
int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

EventLoop::EventLoop() : EventLoop(std::make_shared<SystemClock>(), std::make_shared<SystemResolver>()) {}

// A null clock or resolver falls back to the system one. When any descriptor failed, nothing is
// registered and valid() reports false.
EventLoop::EventLoop(std::shared_ptr<Clock> clock, std::shared_ptr<Resolver> resolver)
    : clock_(clock ? std::move(clock) : std::make_shared<SystemClock>()),
      resolver_(resolver ? std::move(resolver) : std::make_shared<SystemResolver>()),
      epoll_(::epoll_create1(EPOLL_CLOEXEC)), wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      timer_(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {
    if (valid()) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = kWakeKey;
        ::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, wake_.get(), &ev);
        ev.data.u64 = kTimerKey;
        ::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, timer_.get(), &ev);
    }
    // The callback runs on the look-up thread, so it only posts; lookupDone then runs on the
    // loop's thread.
    worker_ =
        std::make_unique<LookupWorker>(resolver_, [this](uint32_t handle, std::optional<in_addr> address) {
            post([this, handle, address] { lookupDone(handle, address); });
        });
    previous_ = currentLoop;
    currentLoop = this;
}

// The worker is reset first, so its thread is joined while the queue it posts into still exists;
// then each socket still listed is detached from this loop.
EventLoop::~EventLoop() {
    worker_.reset();
    for (auto& [key, socket] : sockets_) {
        socket->loop_ = nullptr;
        socket->registered_ = false;
    }
    if (currentLoop == this)
        currentLoop = previous_;
}

EventLoop* EventLoop::current() {
    return currentLoop;
}

// ---- posted work ----

void EventLoop::post(std::function<void()> task) {
    {
        // The lock is released before the eventfd write, which wakes an epoll_wait blocked in
        // serveRound.
        std::lock_guard lock(postMutex_);
        posted_.push_back(std::move(task));
    }
    uint64_t one = 1;
    while (::write(wake_.get(), &one, sizeof one) < 0 && errno == EINTR) {
    }
}

bool EventLoop::postMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (!wake_.valid())
        return false;
    post([this, window, message, wParam, lParam] { deliverPosted(window, message, wParam, lParam); });
    return true;
}

void EventLoop::setMessageHook(MessageHook hook) {
    hook_ = hook ? std::make_shared<MessageHook>(std::move(hook)) : nullptr;
}

void EventLoop::deliverPosted(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // A window's messages leave the queue with it.
    if (!isWindow(window))
        return;
    if (hook_) {
        // Held here, so the hook may replace or remove itself.
        std::shared_ptr<MessageHook> hook = hook_;
        // The tick is read when the message leaves the queue, not when it was posted.
        if ((*hook)(QueuedMessage{window, message, wParam, lParam, clock_->tickMs()}))
            return;
    }
    sendMessage(window, message, wParam, lParam);
}

int EventLoop::servePosted() {
    size_t due;
    {
        std::lock_guard lock(postMutex_);
        // Only tasks queued when serving starts run this round; tasks they post wait for the next
        // round, so a task that reposts itself cannot keep the round going forever.
        due = posted_.size();
    }
    int served = 0;
    // One at a time, so a nested loop inside a task serves the rest in order.
    for (size_t i = 0; i < due; ++i) {
        std::function<void()> task;
        {
            // The lock is taken per task and released before the task runs, so a task may post
            // without deadlocking.
            std::lock_guard lock(postMutex_);
            if (posted_.empty())
                break;
            task = std::move(posted_.front());
            posted_.pop_front();
        }
        task();
        ++served;
    }
    return served;
}

// ---- windows ----

WindowHandle EventLoop::createWindow(WindowProc proc) {
    // An empty procedure gets 0, which no window has, since handles start at 1.
    if (!proc)
        return 0;
    WindowHandle handle = nextWindow_++;
    windows_.emplace(handle, std::make_shared<WindowProc>(std::move(proc)));
    return handle;
}

void EventLoop::destroyWindow(WindowHandle window) {
    windows_.erase(window);
}

bool EventLoop::isWindow(WindowHandle window) const {
    return windows_.count(window) != 0;
}

intptr_t EventLoop::sendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    auto it = windows_.find(window);
    if (it == windows_.end())
        return 0;
    // Held here, so a procedure may destroy its own window.
    std::shared_ptr<WindowProc> proc = it->second;
    return (*proc)(window, message, wParam, lParam);
}

// ---- timers ----

uint32_t EventLoop::setTimer(uint32_t intervalMs, TimerProc proc) {
    if (!proc)
        return 0;
    // An interval of 0 becomes 1, so setTimer(0, ...) at tick 500 is first due at 501.
    intervalMs = std::max<uint32_t>(intervalMs, 1);
    uint32_t id = newTimerId();
    timers_[id] =
        Timer{intervalMs, clock_->tickMs() + intervalMs, std::make_shared<TimerProc>(std::move(proc))};
    armTimerFd();
    return id;
}

bool EventLoop::killTimer(uint32_t timerId) {
    bool found = timers_.erase(timerId) != 0;
    if (found)
        armTimerFd();
    return found;
}

bool EventLoop::setTimerDue(uint32_t timerId, uint64_t dueTick) {
    auto it = timers_.find(timerId);
    if (it == timers_.end())
        return false;
    if (it->second.due != dueTick) {
        it->second.due = dueTick;
        armTimerFd();
    }
    return true;
}

// Returns -1 when there is no timer or every timer is at kNeverDue, and caps the wait at the
// largest int. With the earliest due at 1200 and the tick at 1000, the result is 200.
int EventLoop::msUntilNextTimer() const {
    uint64_t next = kNeverDue;
    for (const auto& [id, timer] : timers_)
        next = std::min(next, timer.due);
    if (next == kNeverDue)
        return -1;
    uint64_t now = clock_->tickMs();
    if (next <= now)
        return 0;
    return static_cast<int>(std::min<uint64_t>(next - now, std::numeric_limits<int>::max()));
}

void EventLoop::armTimerFd() {
    if (!timer_.valid())
        return;
    // A zeroed itimerspec disarms the timerfd, which happens when no timer can become due;
    // otherwise this sets a one-shot relative expiry with no repeat interval.
    itimerspec spec{};
    int ms = msUntilNextTimer();
    if (ms >= 0) {
        // A zero value would disarm the timerfd: a due timer makes it fire at once instead.
        int64_t ns = std::max<int64_t>(static_cast<int64_t>(ms) * 1000000, 1);
        // For example, 1500 ms is 1500000000 ns, which gives 1 s and 500000000 ns.
        spec.it_value.tv_sec = ns / 1000000000;
        spec.it_value.tv_nsec = ns % 1000000000;
    }
    ::timerfd_settime(timer_.get(), 0, &spec, nullptr);
}

int EventLoop::serveTimers() {
    uint64_t now = clock_->tickMs();
    // Ids are collected first because procedures may set or kill timers, and erasing from timers_
    // during the iteration would invalidate the iterator.
    std::vector<uint32_t> due;
    for (const auto& [id, timer] : timers_) {
        if (timer.due <= now)
            due.push_back(id);
    }
    int served = 0;
    for (uint32_t id : due) {
        // Earlier procedures may have killed or re-armed this one.
        auto it = timers_.find(id);
        if (it == timers_.end() || it->second.due > now)
            continue;
        // The next due tick counts from now, not from the missed one: interval 100, due 1000, run
        // at 1350 gives 1450. It is set before the call, so a procedure's own setTimerDue takes
        // precedence.
        it->second.due = now + it->second.interval;
        std::shared_ptr<TimerProc> proc = it->second.proc;
        (*proc)(id);
        ++served;
    }
    return served;
}

// ---- sockets ----

uint64_t EventLoop::addSocket(AsyncSocket* socket) {
    // Sockets and readable watches draw keys from one counter, so each key names exactly one of
    // them.
    uint64_t key = nextSocketKey_++;
    sockets_[key] = socket;
    return key;
}

void EventLoop::removeSocket(uint64_t key, int fd) {
    sockets_.erase(key);
    if (fd >= 0)
        ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, fd, nullptr);
}

uint64_t EventLoop::watchReadable(int fd, std::function<void()> onReadable) {
    // The key is used up even when registration fails; 0 is returned then, and no key is ever 0
    // because keys start at 16.
    const uint64_t key = nextSocketKey_++;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = key;
    if (fd < 0 || ::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, fd, &ev) != 0)
        return 0;
    readers_[key] = {fd, std::make_shared<std::function<void()>>(std::move(onReadable))};
    return key;
}

void EventLoop::unwatchReadable(uint64_t key) {
    auto it = readers_.find(key);
    if (it == readers_.end())
        return;
    ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, it->second.fd, nullptr);
    readers_.erase(it);
}

AsyncSocket* EventLoop::findSocket(uint64_t key) const {
    auto it = sockets_.find(key);
    return it == sockets_.end() ? nullptr : it->second;
}

void EventLoop::watch(int fd, uint64_t key, uint32_t events, bool& registered) {
    if (fd < 0)
        return;
    if (events == 0) {
        if (registered)
            ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, fd, nullptr);
        registered = false;
        return;
    }
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = key;
    // registered stays false when the kernel refuses the add, so the next call tries ADD again
    // rather than MOD.
    if (::epoll_ctl(epoll_.get(), registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &ev) == 0)
        registered = true;
}

// ---- look-ups ----

uint32_t EventLoop::lookupHost(WindowHandle window, uint32_t message, const std::string& name) {
    uint32_t handle = nextLookup_++;
    // Skips 0 when the counter wraps, as 0 is never a handle.
    if (handle == 0)
        handle = nextLookup_++;
    lookups_[handle] = Lookup{window, message, std::nullopt};
    worker_->request(handle, name);
    return handle;
}

std::optional<in_addr> EventLoop::lookupResult(uint32_t handle) const {
    auto it = lookups_.find(handle);
    if (it == lookups_.end())
        return std::nullopt;
    return it->second.address;
}

void EventLoop::lookupDone(uint32_t handle, std::optional<in_addr> address) {
    auto it = lookups_.find(handle);
    if (it == lookups_.end())
        return;
    // The address is stored before the reply is sent, so the window's procedure can read it
    // through lookupResult.
    it->second.address = address;
    Lookup lookup = it->second;
    sendMessage(lookup.window, lookup.message, handle, makeSelectReply(0, address ? 0 : kHostNotFound));
    // Erased by handle, not by iterator, because the procedure may start new look-ups, and
    // inserting into lookups_ can rehash and invalidate iterators.
    lookups_.erase(handle);
}

// ---- the pump ----

int EventLoop::serveRound(int timeoutMs) {
    // Waits no longer than the earliest timer, and not at all when posted work is waiting; a
    // timeout of -1 with no timers waits until some descriptor is ready.
    int next = msUntilNextTimer();
    if (next >= 0 && (timeoutMs < 0 || next < timeoutMs))
        timeoutMs = next;
    {
        std::lock_guard lock(postMutex_);
        if (!posted_.empty())
            timeoutMs = 0;
    }
    // Takes at most 64 events per wait; the rest are reported by the next epoll_wait.
    epoll_event events[64];
    int n = ::epoll_wait(epoll_.get(), events, 64, timeoutMs);
    int served = 0;
    for (int i = 0; i < n; ++i) {
        uint64_t key = events[i].data.u64;
        // The wake and timer descriptors are only drained, not counted; the work they signal is
        // served and counted below.
        if (key == kWakeKey) {
            drainCounter(wake_.get());
        } else if (key == kTimerKey) {
            drainCounter(timer_.get());
        } else if (findSocket(key)) {
            // findSocket is checked for each event, since a handler earlier in this batch may have
            // removed the socket.
            AsyncSocket::serve(*this, key, events[i].events);
            ++served;
        } else if (auto reader = readers_.find(key); reader != readers_.end()) {
            // The procedure may stop its own watch.
            const std::shared_ptr<std::function<void()>> proc = reader->second.proc;
            (*proc)();
            ++served;
        }
    }
    served += servePosted();
    served += serveTimers();
    // Re-armed after the timers ran, since running them moved their due ticks.
    armTimerFd();
    return served;
}

int EventLoop::processEvents(int maxWaitMs) {
    if (!valid())
        return 0;
    // A negative wait counts as 0.
    maxWaitMs = std::max(maxWaitMs, 0);
    const int64_t end = steadyMs() + maxWaitMs;
    int total = 0;
    for (;;) {
        int64_t left = std::max<int64_t>(end - steadyMs(), 0);
        // Only rounds before anything was served block for the remaining time; after that each
        // round only polls. A round that saw just the wake or timer descriptor serves nothing, so
        // the loop waits again for whatever time is left.
        int served = serveRound(total > 0 ? 0 : static_cast<int>(left));
        total += served;
        if (steadyMs() >= end)
            return total;
        // Stops once a polling round finds nothing more; with maxWaitMs 0 the deadline check above
        // ends the call after one round.
        if (served == 0 && total > 0)
            return total;
    }
}

} // namespace win32
