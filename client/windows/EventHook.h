#pragma once
// Hands the events of one object to a routine before the object sees them, for windows that
// act on their controls' events without a class of their own for each control.
#include <QObject>

#include <functional>

class QEvent;

class TEventHook : public QObject {
    Q_OBJECT
public:
    // Returns true when it took the event (the object then never sees it).
    using Handler = std::function<bool(QEvent* Event)>;

    // Owned by and installed on Target.
    static TEventHook* Install(QObject* Target, Handler OnEvent);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TEventHook(QObject* Target, Handler OnEvent);
    Handler onEvent_;
};
