#include "PasswordEdits.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "BalloonControl.h"
#include "KAV2Settings.h"
#include "KWKeyState.h"

namespace {

constexpr int CapsLockBalloonMs = 30000;
constexpr unsigned CapsLockBlendMs = 300;

void configureCapsLockBalloon(TBalloonControl* balloon, QWidget* edit) {
    balloon->Title = "Caps Lock is On";
    balloon->Text = {"Having Caps Lock on may cause you to enter your password incorrectly.", "",
                     "You should press Caps Lock to turn it off before entering your password."};
    balloon->Duration = CapsLockBalloonMs;
    balloon->Horizontal = blnRight;
    balloon->Vertical = blnBottom;
    balloon->Control = edit;
    balloon->BalloonType = blnWarning;
    balloon->AnimationType = baBlend;
    balloon->AnimationSpeed = CapsLockBlendMs;
}

} // namespace

TPasswordEdits::TPasswordEdits(QWidget* Form) : QObject(Form), form_(Form) {
    txtPassword = new QLineEdit(Form);
    txtPassword->setObjectName("txtPassword");
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPasswordEdit = new QLineEdit(Form);
    txtPasswordEdit->setObjectName("txtPasswordEdit");
    Edits = new QStackedLayout;
    Edits->addWidget(txtPassword);
    Edits->addWidget(txtPasswordEdit);
    chkMask = new QCheckBox("Mask Password", Form);
    chkMask->setObjectName("chkMask");
    chkMask->setChecked(Settings && Settings->MaskPasswords);
    Edits->setCurrentWidget(VisibleEdit());

    bcCapsLock = new TBalloonControl(Form);
    bcCapsLock->setObjectName("bcCapsLock");
    configureCapsLockBalloon(bcCapsLock, VisibleEdit());
    KeyState = new TKWKeyState(Form);
    KeyState->setObjectName("KeyState");
    KeyState->OnCapsLock = [this](TKWKeyState*) { CheckCapsLock(); };
    connect(chkMask, &QCheckBox::clicked, this, &TPasswordEdits::chkMaskClick);
    Form->installEventFilter(this);
}

bool TPasswordEdits::eventFilter(QObject* watched, QEvent* event) {
    if (watched == form_ && event->type() == QEvent::ActivationChange && form_->isActiveWindow())
        CheckCapsLock();
    return QObject::eventFilter(watched, event);
}

QLineEdit* TPasswordEdits::VisibleEdit() const {
    return chkMask->isChecked() ? txtPassword : txtPasswordEdit;
}

std::string TPasswordEdits::Password() const {
    return VisibleEdit()->text().toStdString();
}

void TPasswordEdits::LayOut(const QString& Intro, QPushButton* OK, QPushButton* Cancel) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Password:", form_));
    row->addLayout(Edits, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkMask);
    buttons->addStretch(1);
    buttons->addWidget(OK);
    buttons->addWidget(Cancel);
    auto* layout = new QVBoxLayout(form_);
    layout->addWidget(new QLabel(Intro, form_));
    layout->addLayout(row);
    layout->addLayout(buttons);
    for (QLineEdit* edit : {txtPassword, txtPasswordEdit})
        connect(edit, &QLineEdit::returnPressed, OK, &QPushButton::click);
}

void TPasswordEdits::chkMaskClick() {
    QLineEdit* shown = VisibleEdit();
    QLineEdit* hidden = shown == txtPassword ? txtPasswordEdit : txtPassword;
    shown->setText(hidden->text());
    hidden->clear();
    Edits->setCurrentWidget(shown);
    bcCapsLock->Control = shown;
    if (Settings)
        Settings->MaskPasswords = chkMask->isChecked();
}

void TPasswordEdits::CheckCapsLock() {
    // Activation and the watcher may both ask: one balloon at a time is enough.
    if (KeyState->CapsLockOn()) {
        if (!bcCapsLock->LastBalloon() || !bcCapsLock->LastBalloon()->isVisible())
            bcCapsLock->Show();
    } else
        TBalloonControl::HideAll();
}
