#include "LoginPasswordForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "BalloonControl.h"
#include "DialogService.h"
#include "KAV2Settings.h"
#include "KAVIOglobal.h"
#include "KWFormUtils.h"
#include "KWKeyState.h"

namespace {

constexpr int CapsLockBalloonMs = 30000;
constexpr unsigned CapsLockBlendMs = 300;

// The Caps Lock warning every password prompt shows at its password edit.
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

TfrmLoginPassword::TfrmLoginPassword(QWidget* parent) : QDialog(parent) {
    setObjectName("frmLoginPassword");
    setWindowTitle("Login Password");

    auto* intro = new QLabel("A password is required to use this program", this);
    auto* prompt = new QLabel("Password:", this);
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName("txtPassword");
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPasswordEdit = new QLineEdit(this);
    txtPasswordEdit->setObjectName("txtPasswordEdit");
    edits_ = new QStackedLayout;
    edits_->addWidget(txtPassword);
    edits_->addWidget(txtPasswordEdit);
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
    row->addLayout(edits_, 1);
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
    edits_->setCurrentWidget(visibleEdit());

    bcCapsLock = new TBalloonControl(this);
    bcCapsLock->setObjectName("bcCapsLock");
    configureCapsLockBalloon(bcCapsLock, visibleEdit());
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
    return chkMask->isChecked() ? txtPassword : txtPasswordEdit;
}

void TfrmLoginPassword::chkMaskClick() {
    QLineEdit* shown = visibleEdit();
    QLineEdit* hidden = shown == txtPassword ? txtPasswordEdit : txtPassword;
    shown->setText(hidden->text());
    hidden->clear();
    edits_->setCurrentWidget(shown);
    bcCapsLock->Control = shown;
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
