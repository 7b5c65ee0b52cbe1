/*
 * Ties a password form together. The constructor makes the edit pair, the mask box, the Caps Lock
 * balloon and a key watcher as children of the form, and filters the form's events. Clicking the
 * box switches the edits, points the balloon at the edit now visible and stores the choice in the
 * settings. CheckCapsLock runs when the watcher reports Caps Lock and when the form becomes the
 * active window. LayOut places the controls; until it is called they only have the form as parent.
 */
#include "PasswordPrompt.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "BalloonControl.h"
#include "KAV2Settings.h"
#include "KWKeyState.h"
#include "PasswordEdits.h"

TPasswordPrompt::TPasswordPrompt(QWidget* Form) : QObject(Form), form_(Form) {
    Edits = new TPasswordEdits(Form);
    txtPassword = Edits->txtPassword;
    txtPasswordEdit = Edits->txtPasswordEdit;
    chkMask = new QCheckBox("Mask Password", Form);
    chkMask->setObjectName("chkMask");
    // Without a settings object the box starts unchecked, so the plain edit is shown.
    chkMask->setChecked(Settings && Settings->MaskPasswords);
    Edits->SetMasked(chkMask->isChecked());

    bcCapsLock = new TBalloonControl(Form);
    bcCapsLock->setObjectName("bcCapsLock");
    // The balloon is aimed at whichever edit SetMasked left visible.
    bcCapsLock->SetCapsLockWarning(VisibleEdit());
    KeyState = new TKWKeyState(Form);
    KeyState->setObjectName("KeyState");
    KeyState->OnCapsLock = [this](TKWKeyState*) { CheckCapsLock(); };
    connect(chkMask, &QCheckBox::clicked, this, &TPasswordPrompt::chkMaskClick);
    // Every event of the form passes the filter; eventFilter acts only on an activation change
    // that leaves the form active, and returns the base result, so no event is swallowed.
    Form->installEventFilter(this);
}

bool TPasswordPrompt::eventFilter(QObject* watched, QEvent* event) {
    if (watched == form_ && event->type() == QEvent::ActivationChange && form_->isActiveWindow())
        CheckCapsLock();
    return QObject::eventFilter(watched, event);
}

QLineEdit* TPasswordPrompt::VisibleEdit() const {
    return Edits->VisibleEdit();
}

std::string TPasswordPrompt::Password() const {
    return VisibleEdit()->text().toStdString();
}

void TPasswordPrompt::LayOut(const QString& Intro, QPushButton* OK, QPushButton* Cancel) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Password:", form_));
    row->addWidget(Edits, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkMask);
    buttons->addStretch(1);
    buttons->addWidget(OK);
    buttons->addWidget(Cancel);
    auto* layout = new QVBoxLayout(form_);
    layout->addWidget(new QLabel(Intro, form_));
    layout->addLayout(row);
    layout->addLayout(buttons);
    // Both edits are connected, because either can be the visible one.
    for (QLineEdit* edit : {txtPassword, txtPasswordEdit})
        connect(edit, &QLineEdit::returnPressed, OK, &QPushButton::click);
}

void TPasswordPrompt::chkMaskClick() {
    Edits->SetMasked(chkMask->isChecked());
    // Without this the balloon would keep pointing at the edit that was just hidden.
    bcCapsLock->Control = VisibleEdit();
    if (Settings)
        Settings->MaskPasswords = chkMask->isChecked();
}

void TPasswordPrompt::CheckCapsLock() {
    // Activation and the watcher may both ask: one balloon at a time is enough.
    if (KeyState->CapsLockOn()) {
        // LastBalloon is checked for null before it is used.
        if (!bcCapsLock->LastBalloon() || !bcCapsLock->LastBalloon()->isVisible())
            bcCapsLock->Show();
    } else
        TBalloonControl::HideAll();
}
