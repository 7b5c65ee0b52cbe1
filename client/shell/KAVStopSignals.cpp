/*
 * Turns the two stop signals into one call on the Qt loop through a self-pipe. The handler only
 * writes a byte to the pipe's write end. A QSocketNotifier on the read end wakes the loop, and
 * drain empties the pipe and then raises OnStop. The pipe ends are file-level statics, so while
 * one object holds them, another object's constructor installs nothing.
 */
#include "KAVStopSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The self-pipe: the handler may only write to it; the loop reads the other end.
int pipeFds[2] = {-1, -1};
struct sigaction previousTerm {};
struct sigaction previousInt {};

extern "C" void onStopSignal(int) {
    // write may change errno, and the interrupted code must see errno unchanged.
    const int saved = errno;
    const char byte = 1;
    // The pipe is non-blocking, so with a full pipe the byte is dropped instead of blocking the
    // handler; the bytes already waiting still wake the loop.
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}

} // namespace

KAVStopSignals::KAVStopSignals() {
    // Returns with no notifier when the pipe is already open or pipe2 fails, so Installed()
    // reports false.
    if (pipeFds[0] >= 0 || ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &previousTerm);
    ::sigaction(SIGINT, &action, &previousInt);
    notifier_ = std::make_unique<QSocketNotifier>(pipeFds[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &KAVStopSignals::drain);
}

KAVStopSignals::~KAVStopSignals() {
    if (!notifier_)
        return;
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    ::sigaction(SIGINT, &previousInt, nullptr);
    notifier_.reset();
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}

void KAVStopSignals::drain() {
    char bytes[16];
    bool received = false;
    // Retries on EINTR and stops at end of file or any other error, such as EAGAIN once the
    // non-blocking pipe is empty.
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], bytes, sizeof bytes);
        if (n > 0)
            received = true;
        else if (n == 0 || errno != EINTR)
            break;
    }
    if (received && OnStop) {
        const auto event = OnStop;
        event();
    }
}
