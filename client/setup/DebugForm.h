#pragma once
// The debug-log window: one plain log window, created when the first line arrives. Its own
// form (saving the log, clearing it) comes with the setup windows.
#include <string>

namespace DebugForm {

// Creates and shows the window when it does not exist and appends Text as one line.
void AddDebugLine(const std::string& Text);
// Hides the window when it exists.
void HideDebugWindow();
// Closes and frees the window when it exists.
void FreeDebugWindow();
// True while the window exists.
bool DebugWindowExists();

} // namespace DebugForm
