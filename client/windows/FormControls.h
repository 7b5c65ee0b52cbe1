#pragma once
// Controls as the client's small windows make them: named for tests and hints, buttons that
// never become the default by taking the focus, rows of a label and a field, the help key (F1),
// the Help button, the OK, Cancel and Help row, menus and tool rows from a window's command
// table, and the resize that follows a skin change.
#include "DirectoryImages.h"

#include <QColor>
#include <QKeySequence>
#include <QString>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QGridLayout;
class QHBoxLayout;
class QIcon;
class QLineEdit;
class QMenu;
class QMenuBar;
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
// Opens Topic of the program's help file.
void ShowHelpTopic(const std::string& Topic);
// F1 anywhere in Window (the window's help context) opens Topic of the program's help file.
void HelpKey(QWidget* Window, const char* Topic);
// The glyph-only "btnHelp": opens Topic of the program's help file.
QToolButton* HelpButton(QWidget* parent, const char* hint, const char* topic);
// "btnOk", "btnCancel" and the Help button for Topic, in a row of their own at its right.
struct OkCancelHelp {
    QPushButton* Ok;
    QPushButton* Cancel;
    QToolButton* Help;
    QHBoxLayout* Row;
};
OkCancelHelp OkCancelHelpRow(QWidget* Parent, const char* Topic);

// A window's one command function: every item and button of its command table runs it with
// its own tag.
using CommandRun = std::function<void(int Tag)>;
// A menu item of a command table; an empty name makes a separator.
struct CommandItem {
    const char* Name;
    const char* Caption;
    int Tag;
    QKeySequence Shortcut = {};
    bool Enabled = true;
};
// A menu of a command table; an empty name leaves the menu unnamed.
struct CommandMenu {
    const char* Name;
    const char* Caption;
    std::vector<CommandItem> Items;
};
// A tool button of a command table, its glyph a badge of Colour with Letter; an empty name makes
// a bevel between groups.
struct CommandTool {
    const char* Name;
    const char* Hint;
    int Tag;
    QColor Colour;
    const char* Letter;
};
// A named menu item carrying Tag; choosing it runs Run with the item's tag.
QAction* AddCommand(QMenu* Menu, const QString& Name, const QString& Caption, int Tag, CommandRun Run);
void AddCommandMenus(QMenuBar* Bar, const std::vector<CommandMenu>& Menus, const CommandRun& Run);
// Row's buttons in a row layout of their own, which callers may add to; a click runs Run with the
// button's tag. A button size fixes each button's size and shows the glyph at its full size.
QHBoxLayout* AddCommandTools(QWidget* Row, const std::vector<CommandTool>& Tools, const CommandRun& Run,
                             int GlyphSize = DirectoryImages::Size, int ButtonSize = 0);
// Runs Handler, in form's lifetime, each time the main window's skin changes.
void FollowSkin(QWidget* form, std::function<void()> Handler);
// Sizes form so that its client area ends 8 pixels right of and below control.
void FitBeyond(QWidget* form, const QWidget* control);

} // namespace FormControls
