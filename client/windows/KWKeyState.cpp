/*
 * Watches keys and application activation by installing itself as an event filter on the whole
 * application when constructed, and removing itself when destroyed. The filter never consumes an
 * event. A key press is examined only at its first receiver; keyDown turns Caps Lock, Insert, Num
 * Lock and Scroll Lock into their callbacks. Application activation fires all four callbacks so
 * listeners can refresh. CapsLockOn asks vcl::keyboardState for the current state.
 */
#include "KWKeyState.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "KeyboardState.h"

TKWKeyState::TKWKeyState(QObject* owner) : QObject(owner) {
    // Without a QApplication, no filter is installed and no callback ever fires.
    if (qApp)
        qApp->installEventFilter(this);
}

TKWKeyState::~TKWKeyState() {
    if (qApp)
        qApp->removeEventFilter(this);
}

bool TKWKeyState::CapsLockOn() const {
    return vcl::keyboardState().capsLockOn();
}

bool TKWKeyState::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        // An unaccepted key travels up the parents and passes the filter at each: only its
        // first receiver (the focused widget, or the window without one) counts.
        QWidget* focus = QApplication::focusWidget();
        auto* widget = qobject_cast<QWidget*>(watched);
        // The first receiver is the focused widget or, when nothing has focus, the window that got
        // the key.
        if (widget && (widget == focus || (!focus && widget->isWindow())))
            keyDown(static_cast<QKeyEvent*>(event)->key());
        break;
    }
    case QEvent::ApplicationActivate:
        // Fires once per activation, for the event addressed to the application object itself.
        if (watched == qApp)
            activated();
        break;
    default:
        break;
    }
    // Returning false lets every event go on to its receiver unchanged.
    return false;
}

void TKWKeyState::keyDown(int key) {
    // Any other key is ignored.
    switch (key) {
    case Qt::Key_CapsLock:
        fire(OnCapsLock, this);
        break;
    case Qt::Key_Insert:
        fire(OnInsert, this);
        break;
    case Qt::Key_NumLock:
        fire(OnNumLock, this);
        break;
    case Qt::Key_ScrollLock:
        fire(OnScrollLock, this);
        break;
    default:
        break;
    }
}

void TKWKeyState::activated() {
    // Listeners re-check the states they show.
    fire(OnNumLock, this);
    fire(OnScrollLock, this);
    fire(OnCapsLock, this);
    fire(OnInsert, this);
}

void TKWKeyState::fire(const std::function<void(TKWKeyState*)>& handler, TKWKeyState* sender) {
    // An unassigned std::function is skipped; calling an empty one would throw
    // std::bad_function_call.
    if (handler)
        handler(sender);
}
