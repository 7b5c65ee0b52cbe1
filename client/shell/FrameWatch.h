#pragma once
// A window manager frames a window only once it is mapped, and frames differ from window to
// window (a window of fixed size has no resize handle, say). A window placed before it had its
// own frame was placed by a borrowed one, or by none: FrameWatch runs the placement once more
// when the window's own frame is first known, so that the frame ends where it was meant to.
// Without a window manager nothing frames the window: the watch ends at the window's first paint.
#include "ScreenProvider.h"

#include <QObject>

#include <functional>

class QWidget;

class FrameWatch : public QObject {
    Q_OBJECT
public:
    // Watches form until its own frame is known, then runs placement once, from the event loop.
    // A later watch of the same form takes the place of an earlier one.
    static void RunAgainWhenFramed(QWidget* form, const ScreenProvider& screens,
                                   std::function<void()> placement);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FrameWatch(QWidget* form, const ScreenProvider& screens, std::function<void()> placement);

    QWidget* form_;
    const ScreenProvider& screens_;
    std::function<void()> placement_;
};
