#include "FormControls.h"

#include "HelpService.h"
#include "KAVMainForm.h"
#include "SkinData.h"
#include "VclApplication.h"
#include "VclTag.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <string>

namespace FormControls {

namespace {

constexpr int SkinMargin = 8;

} // namespace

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

QToolButton* CommandButton(QWidget* Parent, const char* Name, const QString& Hint, const QIcon& Glyph,
                           int Tag) {
    auto* button = new QToolButton(Parent);
    button->setObjectName(Name);
    button->setToolTip(Hint);
    button->setIcon(Glyph);
    button->setAutoRaise(true);
    vcl::setTag(button, Tag);
    return button;
}

QToolButton* HelpButton(QWidget* parent, const char* hint, const char* topic) {
    auto* b = new QToolButton(parent);
    b->setObjectName("btnHelp");
    b->setText("?");
    b->setToolTip(hint);
    QObject::connect(b, &QToolButton::clicked, parent, [topic = std::string(topic)] {
        vcl::help().showTopic(vcl::Application::instance().helpFile().toStdString(), topic);
    });
    return b;
}

void FollowSkin(QWidget* form, std::function<void()> Handler) {
    if (TfrmKAV2Main* main = TfrmKAV2Main::Current(); main && main->spSkinData)
        QObject::connect(main->spSkinData, &skin::SkinData::changed, form, std::move(Handler));
}

void FitBeyond(QWidget* form, const QWidget* control) {
    const QRect r = control->geometry();
    form->resize(r.x() + r.width() + SkinMargin, r.y() + r.height() + SkinMargin);
}

} // namespace FormControls
