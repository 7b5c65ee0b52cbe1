#pragma once
// Answers a modal window from inside its modal loop: once the active modal widget is a T,
// answer runs on it, once. Include from Qt widget tests only.
#include <QApplication>
#include <QTimer>

#include <functional>

namespace kavio::test {

template <typename T>
void whenModal(std::function<void(T&)> answer) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!window)
            return;
        poll->stop();
        poll->deleteLater();
        answer(*window);
    });
    poll->start(5);
}

} // namespace kavio::test
