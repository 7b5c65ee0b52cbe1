/*
 * Reads Caps Lock from the X keyboard extension and lets tests swap in another service;
 * keyboardState prefers the installed pointer over the one static X reader.
 */
#include "KeyboardState.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>

namespace vcl {

namespace {

KeyboardState* installed = nullptr;

} // namespace

bool X11KeyboardState::capsLockOn() const {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return false;
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success)
        return false;
    // Caps Lock on means the Lock modifier is locked; no display or a failed query reads as off.
    return (state.locked_mods & LockMask) != 0;
}

KeyboardState& keyboardState() {
    static X11KeyboardState x11;
    return installed ? *installed : x11;
}

KeyboardState* setKeyboardState(KeyboardState* state) {
    KeyboardState* previous = installed;
    installed = state;
    return previous;
}

} // namespace vcl
