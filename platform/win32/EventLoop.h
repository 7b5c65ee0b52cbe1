#pragma once
// The message queue of one thread: what the hidden windows, thread timers, asynchronous sockets
// and host look-ups of the window system gave, on one epoll set.
//
// Everything is served on the thread that calls processEvents; only post and postMessage may be
// called from other threads. eventHandle() becomes readable when work is due, so a host loop
// (Qt, or a program pumping the gateway) can watch it and then call processEvents.
#include "Clock.h"
#include "LookupWorker.h"
#include "Resolver.h"
#include "UniqueFd.h"
#include "WindowMessages.h"

#include <netinet/in.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace win32 {

class AsyncSocket;

// A posted message as the queue hands it out, before it goes to its window.
struct QueuedMessage {
    WindowHandle window;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    uint64_t time; // the clock's tick when it was taken from the queue
};

// Sees every posted message taken from the queue; true marks it handled, so it is not
// dispatched to its window.
using MessageHook = std::function<bool(const QueuedMessage& message)>;

class EventLoop {
public:
    // The machine's clock and resolver.
    EventLoop();
    EventLoop(std::shared_ptr<Clock> clock, std::shared_ptr<Resolver> resolver);
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // The loop most recently created on the calling thread and still alive, or null: the thread's
    // message queue, for code that sets timers and windows without being handed a loop.
    static EventLoop* current();

    // False when the kernel refused the epoll set, eventfd or timerfd.
    bool valid() const { return epoll_.valid() && wake_.valid() && timer_.valid(); }
    Clock& clock() const { return *clock_; }

    // Readable while sockets, posted messages or timers wait to be served.
    int eventHandle() const { return epoll_.get(); }

    // Waits up to maxWaitMs for work, serves what is due (socket notifications, posted messages,
    // timers), keeps serving while more is due and the wait has not ended, and returns the number
    // of items served. 0 means nothing was due within the wait. maxWaitMs 0 serves one round.
    int processEvents(int maxWaitMs);

    // Thread-safe: runs the task on the loop's thread at its next turn.
    void post(std::function<void()> task);
    // Thread-safe: delivers the message to the window at the loop's next turn; dropped when the
    // window is gone by then. False when the loop cannot be woken.
    bool postMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

    // Installs the hook (empty removes it). Messages sent with sendMessage never pass it.
    void setMessageHook(MessageHook hook);

    // Runs onReadable on the loop's thread at each turn while the descriptor has data to read,
    // until unwatchReadable; onReadable should read what waits. Returns the watch's key, 0 when
    // the kernel refused the descriptor. The descriptor must stay open while it is watched.
    uint64_t watchReadable(int fd, std::function<void()> onReadable);
    void unwatchReadable(uint64_t key);

    // Windows exist only as message procedures; handles are never reused by one loop.
    WindowHandle createWindow(WindowProc proc);
    void destroyWindow(WindowHandle window);
    bool isWindow(WindowHandle window) const;
    // Calls the window's procedure at once; 0 when there is no such window.
    intptr_t sendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

    // A periodic thread timer: the procedure runs on each turn at or after the due tick, at most
    // once per turn (missed periods are not caught up), and is then due intervalMs later.
    // Returns the timer's id, unique in the process, never 0.
    uint32_t setTimer(uint32_t intervalMs, TimerProc proc);
    // False when no such timer runs. A killed timer never fires again.
    bool killTimer(uint32_t timerId);
    // A due tick that never comes: the timer sleeps until it is moved again.
    static constexpr uint64_t kNeverDue = UINT64_MAX;
    // Moves the timer's next run to dueTick (kNeverDue: not until moved again); after that run it
    // is due intervalMs later as before. The loop waits for the earliest due timer, so a timer
    // moved far ahead costs no turns meanwhile. False when no such timer runs.
    bool setTimerDue(uint32_t timerId, uint64_t dueTick);

    // Resolves the name on the look-up thread, then sends `message` to the window with the
    // look-up's handle as wParam and makeSelectReply(0, error) as lParam (error 0 or
    // kHostNotFound). Returns the handle, never 0.
    uint32_t lookupHost(WindowHandle window, uint32_t message, const std::string& name);
    // The address of a look-up while its reply is being delivered; nothing afterwards.
    std::optional<in_addr> lookupResult(uint32_t handle) const;

private:
    friend class AsyncSocket;
    struct Timer {
        uint32_t interval;
        uint64_t due;
        std::shared_ptr<TimerProc> proc;
    };

    uint64_t addSocket(AsyncSocket* socket);
    void removeSocket(uint64_t key, int fd);
    // Puts the fd in the epoll set with these events, or takes it out when events is 0.
    void watch(int fd, uint64_t key, uint32_t events, bool& registered);
    AsyncSocket* findSocket(uint64_t key) const;

    void deliverPosted(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    int serveRound(int timeoutMs);
    int servePosted();
    int serveTimers();
    void armTimerFd();
    int msUntilNextTimer() const;
    void lookupDone(uint32_t handle, std::optional<in_addr> address);

    std::shared_ptr<Clock> clock_;
    std::shared_ptr<Resolver> resolver_;
    UniqueFd epoll_;
    UniqueFd wake_;
    UniqueFd timer_;
    EventLoop* previous_ = nullptr;

    mutable std::mutex postMutex_;
    std::deque<std::function<void()>> posted_;

    std::shared_ptr<MessageHook> hook_;
    std::unordered_map<WindowHandle, std::shared_ptr<WindowProc>> windows_;
    WindowHandle nextWindow_ = 1;
    std::map<uint32_t, Timer> timers_;
    std::unordered_map<uint64_t, AsyncSocket*> sockets_;
    struct Reader {
        int fd;
        std::shared_ptr<std::function<void()>> proc;
    };
    std::unordered_map<uint64_t, Reader> readers_;
    uint64_t nextSocketKey_ = 16;
    struct Lookup {
        WindowHandle window;
        uint32_t message;
        std::optional<in_addr> address;
    };
    std::unordered_map<uint32_t, Lookup> lookups_;
    uint32_t nextLookup_ = 1;

    // Last, so it is joined first: its answers are posted into the queue above.
    std::unique_ptr<LookupWorker> worker_;
};

} // namespace win32
