#pragma once
// Stretches of code in which nothing may wait on the user. The engine's service step is one: a
// box opened there, or any loop that waits there, holds the engine (video, messages, the
// gateway) until it ends. The dev and test builds (KAVIO_MODAL_GUARD) stop the program at
// once, naming what started and where, so every test that reaches such a path finds it; the
// release build lets it run.
// Plain C++: the Qt-free layers open the scopes, the dialog service and the application loop
// check them.
#include <string>

namespace vcl {

// While one lives, on its thread, nothing may wait on the user. where names the stretch, as
// the stop's line reads it ("the engine's service step"); it must outlive the scope.
class NoModalScope {
public:
    explicit NoModalScope(const char* where);
    ~NoModalScope();
    NoModalScope(const NoModalScope&) = delete;
    NoModalScope& operator=(const NoModalScope&) = delete;

private:
    const char* outer_;
};

// The innermost open scope's name; nullptr outside every scope.
const char* noModalScope();

// Called where something is about to wait on the user or run a loop of its own; what names it
// ("message box \"Enter Room Failed\""). Inside a scope, in the dev and test builds, prints a
// line naming both and the stack, and aborts. Otherwise nothing.
void checkModal(const std::string& what);

} // namespace vcl
