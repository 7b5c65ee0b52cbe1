#include "FormControls.h"

#include "HelpService.h"
#include "KAVMainForm.h"
#include "SkinData.h"
#include "VclApplication.h"

#include <QPushButton>
#include <QToolButton>

#include <string>

namespace FormControls {

namespace {

constexpr int SkinMargin = 8;

} // namespace

QPushButton* Button(QWidget* parent, const char* name, const char* caption, const char* hint) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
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
