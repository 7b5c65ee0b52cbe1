#include "ScreenProvider.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

const ScreenProvider& ScreenProvider::system() {
    static const QtScreenProvider provider;
    return provider;
}

// A window without any frame at all (no window manager) reports none either. A window hidden
// again no longer reports its frame; Qt keeps the one it last had.
std::optional<QMargins> ScreenProvider::reportedFrame(const QWidget* window) const {
    const QWindow* handle = window ? window->windowHandle() : nullptr;
    if (!handle)
        return std::nullopt;
    if (const QMargins m = handle->frameMargins(); !m.isNull())
        return m;
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    const QMargins kept(client.left() - frame.left(), client.top() - frame.top(),
                        frame.right() - client.right(), frame.bottom() - client.bottom());
    return kept.isNull() ? std::nullopt : std::optional<QMargins>(kept);
}

std::optional<QMargins> ScreenProvider::frameMargins(const QWidget* form) const {
    if (!form)
        return std::nullopt;
    if (const std::optional<QMargins> own = reportedFrame(form))
        return own;
    // Not framed yet: the window manager draws the same frame around every normal window, so
    // one already framed tells its size.
    const auto framed = [](const QWidget* w) {
        return w->windowType() == Qt::Window || w->windowType() == Qt::Dialog;
    };
    if (!framed(form))
        return std::nullopt;
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (other != form && other->isVisible() && framed(other))
            if (const std::optional<QMargins> frame = reportedFrame(other))
                return frame;
    return std::nullopt;
}

std::vector<Monitor> QtScreenProvider::monitors() const {
    std::vector<Monitor> result;
    for (const QScreen* screen : QGuiApplication::screens())
        result.push_back({screen->geometry(), screen->availableGeometry()});
    return result;
}

std::size_t QtScreenProvider::primaryIndex() const {
    const auto screens = QGuiApplication::screens();
    const auto index = screens.indexOf(QGuiApplication::primaryScreen());
    return index < 0 ? 0 : static_cast<std::size_t>(index);
}
