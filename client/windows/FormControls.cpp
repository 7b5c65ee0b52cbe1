#include "FormControls.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace FormControls {

QPushButton* Button(QWidget* Parent, const char* Name, const QString& Text, const QString& Hint) {
    auto* button = new QPushButton(Text, Parent);
    button->setObjectName(Name);
    button->setAutoDefault(false);
    if (!Hint.isEmpty())
        button->setToolTip(Hint);
    return button;
}

QLineEdit* Edit(QWidget* Parent, const char* Name, bool ReadOnly) {
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(Name);
    edit->setReadOnly(ReadOnly);
    return edit;
}

QGridLayout* LabelledRows(QWidget* Parent, std::initializer_list<std::pair<const char*, QWidget*>> Rows) {
    auto* grid = new QGridLayout;
    int row = 0;
    for (const auto& [label, field] : Rows) {
        grid->addWidget(new QLabel(label, Parent), row, 0, Qt::AlignTop);
        grid->addWidget(field, row++, 1);
    }
    return grid;
}

} // namespace FormControls
