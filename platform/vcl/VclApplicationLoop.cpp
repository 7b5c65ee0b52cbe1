#include "VclApplicationLoop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include "VclApplication.h"

namespace vcl {

ApplicationLoop::ApplicationLoop() {
    queue_.setMessageHook([](const win32::QueuedMessage& msg) {
        Application& app = Application::instance();
        return app.OnMessage ? app.OnMessage(msg) : false;
    });
    if (queue_.valid()) {
        notifier_ = std::make_unique<QSocketNotifier>(queue_.eventHandle(), QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, &ApplicationLoop::serveQueue);
    }
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &ApplicationLoop::idle);
}

ApplicationLoop::~ApplicationLoop() {
    queue_.setMessageHook(nullptr);
}

void ApplicationLoop::serveQueue() {
    queue_.processEvents(0);
}

void ApplicationLoop::idle() {
    Application& app = Application::instance();
    if (!app.OnIdle)
        return;
    bool done = true;
    app.OnIdle(done);
    // Work is left: the coming wait returns at once and this runs again.
    if (!done)
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread()))
            dispatcher->wakeUp();
}

} // namespace vcl
