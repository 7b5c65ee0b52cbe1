#pragma once
// Pieces the small call windows build themselves from: named buttons with their hints, the
// Help button, and the resize that follows a skin change.
#include <functional>

class QPushButton;
class QToolButton;
class QWidget;

namespace FormControls {

// A push button named and hinted; Enter never presses it as a default button.
QPushButton* Button(QWidget* parent, const char* name, const char* caption, const char* hint);
// The glyph-only "btnHelp": opens Topic of the program's help file.
QToolButton* HelpButton(QWidget* parent, const char* hint, const char* topic);
// Runs Handler, in form's lifetime, each time the main window's skin changes.
void FollowSkin(QWidget* form, std::function<void()> Handler);
// Sizes form so that its client area ends 8 pixels right of and below control.
void FitBeyond(QWidget* form, const QWidget* control);

} // namespace FormControls
