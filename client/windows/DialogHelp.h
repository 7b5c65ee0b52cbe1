#pragma once
// The Help button of the small dialogs: it opens one topic of the program's help file.
class QPushButton;
class QWidget;

namespace DialogHelp {

// A button "Help" (hint "Open Help for this window", object name "btnHelp") on Parent.
QPushButton* HelpButton(QWidget* Parent, const char* Topic);

} // namespace DialogHelp
