#pragma once
// Joins the window system's message queue (win32::EventLoop) to Qt's loop on the GUI thread:
// the queue's one file descriptor is watched by a socket notifier, so its posted messages,
// timers and sockets are served by Qt's loop, also inside modal dialogs. Each posted message
// passes the application's message hook first. The application's idle hook runs when the
// loop is about to wait, and keeps it awake while the hook reports work left; it also runs when
// the application's idle handle (a descriptor the program sets) becomes readable, so work due
// later wakes the loop without keeping it awake meanwhile.
#include <QObject>

#include <chrono>
#include <memory>

#include "EventLoop.h"

class QSocketNotifier;

namespace vcl {

class ApplicationLoop : public QObject {
    Q_OBJECT
public:
    // How long an idle handle the hook left readable goes unwatched.
    static constexpr std::chrono::milliseconds kIdleRest{5};

    // Needs the application object. The queue becomes the thread's current one.
    ApplicationLoop();
    ~ApplicationLoop() override;
    ApplicationLoop(const ApplicationLoop&) = delete;
    ApplicationLoop& operator=(const ApplicationLoop&) = delete;

    win32::EventLoop& queue() { return queue_; }

    // Watches the descriptor in place of the one watched before; -1 watches none.
    void watchIdleHandle(int fd);

private:
    void serveQueue();
    // The dispatcher's wait: a wait inside a NoModalScope (ModalGuard.h) is a nested loop
    // there, which the dev and test builds stop at; then the idle hook.
    void aboutToBlock();
    void idle();
    void idleHandleReady();

    win32::EventLoop queue_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QSocketNotifier* idleNotifier_ = nullptr; // a child of the loop
    bool inIdle_ = false;
    bool resting_ = false; // the idle handle was left readable: unwatched for a short rest
};

} // namespace vcl
