#pragma once
// The monitors a window can be placed on, each with its full rectangle and its work area
// (the part not covered by panels and docks). Tests hand in a fake of their own.
#include <QMargins>
#include <QRect>

#include <cstddef>
#include <optional>
#include <vector>

class QWidget;

struct Monitor {
    QRect Bounds;
    QRect WorkArea;
};

class ScreenProvider {
public:
    virtual ~ScreenProvider() = default;

    virtual std::vector<Monitor> monitors() const = 0;
    // Index into monitors() of the primary monitor.
    virtual std::size_t primaryIndex() const = 0;

    // The frame the window system draws around form (title bar, borders): its own once the
    // window manager reported it, before that the frame of another framed window; nothing while
    // no window has a frame (no window manager, or none framed yet).
    std::optional<QMargins> frameMargins(const QWidget* form) const;
    // The frame the window manager reported for this very window; nothing before it did.
    virtual std::optional<QMargins> reportedFrame(const QWidget* window) const;

    // The windowing system's screens, as Qt reports them.
    static const ScreenProvider& system();
};

// Reads QGuiApplication::screens() at every call, so plugged and unplugged monitors count.
class QtScreenProvider : public ScreenProvider {
public:
    std::vector<Monitor> monitors() const override;
    std::size_t primaryIndex() const override;
};
