#pragma once
// The state of the lock keys, read from the window system. A process-wide service like the
// dialog service, so tests set the state they need.
namespace vcl {

class KeyboardState {
public:
    virtual ~KeyboardState() = default;
    // True while Caps Lock is toggled on.
    virtual bool capsLockOn() const = 0;
};

// Reads the X keyboard extension through Qt's X11 native interface; false without X.
class X11KeyboardState : public KeyboardState {
public:
    bool capsLockOn() const override;
};

// A state set by hand, for tests.
class FixedKeyboardState : public KeyboardState {
public:
    bool capsLockOn() const override { return capsLock; }
    bool capsLock = false;
};

// The service in force; the X one until another is installed.
KeyboardState& keyboardState();
// Installs a service (not owned) and returns the one it replaces; nullptr restores the X one.
KeyboardState* setKeyboardState(KeyboardState* state);

} // namespace vcl
