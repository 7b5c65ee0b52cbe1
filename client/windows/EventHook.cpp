/*
 * Installs a handler as an event filter owned by its target. Only the target's events reach the
 * handler, and a true return swallows them.
 */
#include "EventHook.h"

TEventHook::TEventHook(QObject* Target, Handler OnEvent) : QObject(Target), onEvent_(std::move(OnEvent)) {}

TEventHook* TEventHook::Install(QObject* Target, Handler OnEvent) {
    auto* hook = new TEventHook(Target, std::move(OnEvent));
    Target->installEventFilter(hook);
    return hook;
}

bool TEventHook::eventFilter(QObject* Watched, QEvent* Event) {
    return Watched == parent() && onEvent_ && onEvent_(Event);
}
