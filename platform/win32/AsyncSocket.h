#pragma once
// A non-blocking TCP socket whose connect, read, write and close events arrive as messages to a
// window of its loop, as the window system's asynchronous select delivered them:
// message(wParam = handle(), lParam = makeSelectReply(event, error)).
//
// FD_CONNECT comes once when a connect ends (error set when it failed). FD_READ comes when data
// waits and again only after recv was called. FD_CLOSE comes once the peer's data has all been
// read and the peer has closed (error 0), or when the connection broke (error set). FD_WRITE comes
// when the kernel takes data again after a send that it refused or took only in part.
// Notifications are delivered from inside EventLoop::processEvents. The socket must not outlive
// its loop.
#include "EventLoop.h"
#include "UniqueFd.h"
#include "WindowMessages.h"

#include <netinet/in.h>

#include <cstddef>
#include <memory>

namespace win32 {

class AsyncSocket {
public:
    // A new IPv4 stream socket; null (errno set) when the system gives none.
    static std::unique_ptr<AsyncSocket> create(EventLoop& loop);
    ~AsyncSocket();
    AsyncSocket(const AsyncSocket&) = delete;
    AsyncSocket& operator=(const AsyncSocket&) = delete;

    // The descriptor, -1 after close.
    int handle() const { return fd_.get(); }

    // Sends the selected events (SelectEvent bits) to the window as `message`. False (errno set)
    // when the socket is closed or the window does not exist.
    bool asyncSelect(WindowHandle window, uint32_t message, uint32_t events);
    // Starts connecting. 0 when the attempt is under way (its end comes as FD_CONNECT), else the
    // errno of an attempt that failed at once.
    int connect(const sockaddr_in& address);
    // Bytes the kernel took (maybe fewer than size), or -1 with errno (EAGAIN when it took none).
    // Never raises SIGPIPE.
    long send(const void* data, size_t size);
    // Bytes read, 0 when the peer has closed, -1 with errno.
    long recv(void* buffer, size_t size);
    // Closes the descriptor, after what was sent, reading and dropping what came unread (up to
    // kMostUnreadReads reads); no notification follows.
    void close();

private:
    enum class State { Idle, Connecting, Connected, Failed };
    static constexpr int kMostUnreadReads = 64;

    AsyncSocket(EventLoop& loop, int fd);
    uint32_t interest() const;
    void updateInterest();
    // Sends the notification when it is selected; the socket may be gone when this returns.
    void notify(uint32_t event, int error);
    // Called by the loop for readiness of the socket with this key.
    static void serve(EventLoop& loop, uint64_t key, uint32_t epollEvents);
    friend class EventLoop;

    EventLoop* loop_;
    UniqueFd fd_;
    uint64_t key_ = 0;
    bool registered_ = false;
    State state_ = State::Idle;
    WindowHandle window_ = 0;
    uint32_t message_ = 0;
    uint32_t events_ = 0;
    bool readArmed_ = true;
    bool writeArmed_ = false;
    bool closeSeen_ = false;
};

} // namespace win32
