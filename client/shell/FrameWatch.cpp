/*
 * A child object of the form that filters its show, move, resize, activation and paint events
 * until the ScreenProvider reports the form's frame. It then queues the placement once and deletes
 * itself. A paint that comes before any frame ends the watch without placing.
 */
#include "FrameWatch.h"

#include <QEvent>
#include <QWidget>

FrameWatch::FrameWatch(QWidget* form, const ScreenProvider& screens, std::function<void()> placement)
    : QObject(form), form_(form), screens_(screens), placement_(std::move(placement)) {
    form->installEventFilter(this);
}

void FrameWatch::RunAgainWhenFramed(QWidget* form, const ScreenProvider& screens,
                                    std::function<void()> placement) {
    if (!form)
        return;
    // Deleting an existing direct child watch first means a new watch replaces an earlier one
    // instead of running beside it.
    delete form->findChild<FrameWatch*>(QString(), Qt::FindDirectChildrenOnly);
    new FrameWatch(form, screens, std::move(placement));
}

bool FrameWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched != form_)
        return false;
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
    case QEvent::Paint:
        break;
    default:
        return false;
    }
    const bool framed = form_->isVisible() && screens_.reportedFrame(form_).has_value();
    // Show, move, resize and activation keep waiting while there is no frame; only a paint ends
    // the watch in that case.
    if (!framed && event->type() != QEvent::Paint)
        return false;
    form_->removeEventFilter(this);
    if (framed) {
        // Not inside the event: a paint or a move must not see the window's geometry change.
        QMetaObject::invokeMethod(
            form_, [placement = std::move(placement_)] { placement(); }, Qt::QueuedConnection);
    }
    deleteLater();
    return false;
}
