#pragma once
// Controls as the client's small windows make them: named for tests and hints, buttons that
// never become the default by taking the focus, and rows of a label and a field.
#include <QString>

#include <initializer_list>
#include <utility>

class QGridLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace FormControls {

QPushButton* Button(QWidget* Parent, const char* Name, const QString& Text, const QString& Hint = {});
QLineEdit* Edit(QWidget* Parent, const char* Name, bool ReadOnly = false);
// One row for each label and field, the label in the first column (at the top of a tall field).
QGridLayout* LabelledRows(QWidget* Parent, std::initializer_list<std::pair<const char*, QWidget*>> Rows);

} // namespace FormControls
