#pragma once
// Controls as the client's small windows make them: named for tests and hints, buttons that
// never become the default by taking the focus, rows of a label and a field, the Help button,
// and the resize that follows a skin change.
#include <QString>

#include <functional>
#include <initializer_list>
#include <utility>

class QGridLayout;
class QIcon;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace FormControls {

// A push button named and hinted; Enter never presses it as a default button.
QPushButton* Button(QWidget* Parent, const char* Name, const QString& Text, const QString& Hint = {});
QLineEdit* Edit(QWidget* Parent, const char* Name, bool ReadOnly = false);
// One row for each label and field, the label in the first column (at the top of a tall field).
QGridLayout* LabelledRows(QWidget* Parent, std::initializer_list<std::pair<const char*, QWidget*>> Rows);
// A flat tool-bar button named and hinted, carrying its command's tag.
QToolButton* CommandButton(QWidget* Parent, const char* Name, const QString& Hint, const QIcon& Glyph,
                           int Tag);
// The glyph-only "btnHelp": opens Topic of the program's help file.
QToolButton* HelpButton(QWidget* parent, const char* hint, const char* topic);
// Runs Handler, in form's lifetime, each time the main window's skin changes.
void FollowSkin(QWidget* form, std::function<void()> Handler);
// Sizes form so that its client area ends 8 pixels right of and below control.
void FitBeyond(QWidget* form, const QWidget* control);

} // namespace FormControls
