#include "ScreenProvider.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

const ScreenProvider& ScreenProvider::system() {
    static const QtScreenProvider provider;
    return provider;
}

std::optional<QMargins> ScreenProvider::frameMargins(const QWidget* form) const {
    const QWindow* handle = form ? form->windowHandle() : nullptr;
    if (!handle || !form->isVisible())
        return std::nullopt;
    return handle->frameMargins();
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
