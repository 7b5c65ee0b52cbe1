#include "VclApplicationLoop.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <poll.h>

#include "ModalGuard.h"
#include "VclApplication.h"

namespace vcl {

namespace {

bool readable(qintptr fd) {
    pollfd p{static_cast<int>(fd), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

// The loop that is about to wait, as the modal guard names it: the menu or modal window that
// runs it, when there is one.
std::string waitingLoop() {
    const char* kind = "popup";
    QWidget* window = nullptr;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        window = QApplication::activePopupWidget();
        if (!window) {
            kind = "modal window";
            window = QApplication::activeModalWidget();
        }
    }
    if (!window)
        return "an event loop";
    std::string name = std::string("the loop of the ") + kind + " " + window->metaObject()->className();
    if (const QString title = window->windowTitle(); !title.isEmpty())
        name += " \"" + title.toStdString() + "\"";
    return name;
}

} // namespace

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
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &ApplicationLoop::aboutToBlock);
    Application& app = Application::instance();
    app.loop_ = this;
    watchIdleHandle(app.IdleHandle());
}

ApplicationLoop::~ApplicationLoop() {
    queue_.setMessageHook(nullptr);
    Application& app = Application::instance();
    if (app.loop_ == this)
        app.loop_ = nullptr;
}

void ApplicationLoop::watchIdleHandle(int fd) {
    // The old watch may be the one whose signal is running: it goes once that is over.
    if (idleNotifier_) {
        idleNotifier_->setEnabled(false);
        idleNotifier_->deleteLater();
        idleNotifier_ = nullptr;
    }
    if (fd < 0)
        return;
    idleNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(idleNotifier_, &QSocketNotifier::activated, this, &ApplicationLoop::idleHandleReady);
}

void ApplicationLoop::idleHandleReady() {
    idle();
    // A hook that could not serve the handle now (it was busy further up) leaves it readable:
    // asked again after a short rest instead of at once, so the loop does not spin meanwhile.
    if (!idleNotifier_ || inIdle_ || resting_ || !readable(idleNotifier_->socket()))
        return;
    resting_ = true;
    idleNotifier_->setEnabled(false);
    QTimer::singleShot(kIdleRest, this, [this] {
        resting_ = false;
        if (idleNotifier_ && !inIdle_)
            idleNotifier_->setEnabled(true);
    });
}

void ApplicationLoop::serveQueue() {
    queue_.processEvents(0);
}

void ApplicationLoop::aboutToBlock() {
    // The loop of a step never waits: a wait now is a loop run inside it.
    if (noModalScope())
        checkModal(waitingLoop());
    idle();
}

void ApplicationLoop::idle() {
    Application& app = Application::instance();
    if (!app.OnIdle)
        return;
    // The handle stays readable until the hook has served it: while the hook runs (a modal
    // dialog inside it runs loops of its own) it is not watched, or those loops would spin.
    struct Unwatched {
        ApplicationLoop& loop;
        bool outermost = !loop.inIdle_;
        explicit Unwatched(ApplicationLoop& l) : loop(l) {
            loop.inIdle_ = true;
            if (outermost && loop.idleNotifier_)
                loop.idleNotifier_->setEnabled(false);
        }
        ~Unwatched() {
            if (!outermost)
                return;
            loop.inIdle_ = false;
            if (loop.idleNotifier_ && !loop.resting_)
                loop.idleNotifier_->setEnabled(true);
        }
    };
    bool done = true;
    {
        Unwatched unwatched(*this);
        app.OnIdle(done);
    }
    // Work is left: the coming wait returns at once and this runs again.
    if (!done)
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread()))
            dispatcher->wakeUp();
}

} // namespace vcl
