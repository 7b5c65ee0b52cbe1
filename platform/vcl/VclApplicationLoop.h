#pragma once
// Joins the window system's message queue (win32::EventLoop) to Qt's loop on the GUI thread:
// the queue's one file descriptor is watched by a socket notifier, so its posted messages,
// timers and sockets are served by Qt's loop, also inside modal dialogs. Each posted message
// passes the application's message hook first. The application's idle hook runs when the
// loop is about to wait, and keeps it awake while the hook reports work left.
#include <QObject>

#include <memory>

#include "EventLoop.h"

class QSocketNotifier;

namespace vcl {

class ApplicationLoop : public QObject {
    Q_OBJECT
public:
    // Needs the application object. The queue becomes the thread's current one.
    ApplicationLoop();
    ~ApplicationLoop() override;
    ApplicationLoop(const ApplicationLoop&) = delete;
    ApplicationLoop& operator=(const ApplicationLoop&) = delete;

    win32::EventLoop& queue() { return queue_; }

private:
    void serveQueue();
    void idle();

    win32::EventLoop queue_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace vcl
