#include "LoginPasswordForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "BalloonControl.h"
#include "DialogService.h"
#include "KAV2Settings.h"
#include "KAVIOglobal.h"
#include "KWFormUtils.h"
#include "KWKeyState.h"
#include "PasswordEdits.h"

TfrmLoginPassword::TfrmLoginPassword(QWidget* parent) : QDialog(parent) {
    setObjectName("frmLoginPassword");
    setWindowTitle("Login Password");

    auto* intro = new QLabel("A password is required to use this program", this);
    auto* prompt = new QLabel("Password:", this);
    edits_ = new TPasswordEdits(this);
    txtPassword = edits_->txtPassword;
    txtPasswordEdit = edits_->txtPasswordEdit;
    chkMask = new QCheckBox("Mask Password", this);
    chkMask->setObjectName("chkMask");
    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setToolTip("Submit Password");
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setToolTip("Cancel this Window");
    for (QPushButton* b : {btnOK, btnCancel})
        b->setAutoDefault(false);

    auto* row = new QHBoxLayout;
    row->addWidget(prompt);
    row->addWidget(edits_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkMask);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(row);
    layout->addLayout(buttons);

    chkMask->setChecked(Settings && Settings->MaskPasswords);
    edits_->SetMasked(chkMask->isChecked());

    bcCapsLock = new TBalloonControl(this);
    bcCapsLock->setObjectName("bcCapsLock");
    bcCapsLock->SetCapsLockWarning(visibleEdit());
    KeyState = new TKWKeyState(this);
    KeyState->setObjectName("KeyState");
    KeyState->OnCapsLock = [this](TKWKeyState*) { CheckCapsLock(); };

    connect(chkMask, &QCheckBox::clicked, this, &TfrmLoginPassword::chkMaskClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmLoginPassword::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(vcl::mrCancel); });
    for (QLineEdit* edit : {txtPassword, txtPasswordEdit})
        connect(edit, &QLineEdit::returnPressed, this, &TfrmLoginPassword::btnOKClick);
}

QLineEdit* TfrmLoginPassword::visibleEdit() const {
    return edits_->VisibleEdit();
}

void TfrmLoginPassword::chkMaskClick() {
    edits_->SetMasked(chkMask->isChecked());
    bcCapsLock->Control = visibleEdit();
    if (Settings)
        Settings->MaskPasswords = chkMask->isChecked();
}

void TfrmLoginPassword::btnOKClick() {
    if (Settings && Settings->CheckStartingPW(visibleEdit()->text().toStdString())) {
        done(vcl::mrOk);
        return;
    }
    KAVIOglobal::SkinMessageBox("", "Incorrect Password, Please try again.", vcl::mbOK, KAVIOglobal::mtError);
}

void TfrmLoginPassword::CheckCapsLock() {
    // Activation and the watcher may both ask: one balloon at a time is enough.
    if (KeyState->CapsLockOn()) {
        if (!bcCapsLock->LastBalloon() || !bcCapsLock->LastBalloon()->isVisible())
            bcCapsLock->Show();
    } else
        TBalloonControl::HideAll();
}

int TfrmLoginPassword::ShowModal() {
    const int result = exec();
    return result == vcl::mrOk ? vcl::mrOk : vcl::mrCancel;
}

void TfrmLoginPassword::showEvent(QShowEvent* event) {
    KWFormUtils::CenterForm(this);
    QDialog::showEvent(event);
}

void TfrmLoginPassword::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        CheckCapsLock();
    QDialog::changeEvent(event);
}

void TfrmLoginPassword::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        done(vcl::mrCancel);
        return;
    }
    QDialog::keyPressEvent(event);
}
