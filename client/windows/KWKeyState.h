#pragma once
// Raises events when a lock key is pressed and when the application is activated, and tells
// whether Caps Lock is on. It watches through an application event filter of its own, so
// watchers live and die in any order and the application's message hook stays untouched.
#include <QObject>

#include <functional>

class TKWKeyState : public QObject {
    Q_OBJECT
public:
    explicit TKWKeyState(QObject* owner = nullptr);
    ~TKWKeyState() override;

    // Through vcl::keyboardState().
    bool CapsLockOn() const;

    // Each with this watcher as sender; fired only when assigned.
    std::function<void(TKWKeyState* Sender)> OnNumLock;
    std::function<void(TKWKeyState* Sender)> OnScrollLock;
    std::function<void(TKWKeyState* Sender)> OnCapsLock;
    std::function<void(TKWKeyState* Sender)> OnInsert;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keyDown(int key);
    void activated();
    static void fire(const std::function<void(TKWKeyState*)>& handler, TKWKeyState* sender);
};
