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
#include "PasswordEdits.h"

TfrmLoginPassword::TfrmLoginPassword(QWidget* parent) : QDialog(parent) {
    setObjectName("frmLoginPassword");
    setWindowTitle("Login Password");

    edits_ = new TPasswordEdits(this);
    txtPassword = edits_->txtPassword;
    txtPasswordEdit = edits_->txtPasswordEdit;
    chkMask = edits_->chkMask;
    bcCapsLock = edits_->bcCapsLock;
    KeyState = edits_->KeyState;
    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setToolTip("Submit Password");
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setToolTip("Cancel this Window");
    for (QPushButton* b : {btnOK, btnCancel})
        b->setAutoDefault(false);

    edits_->LayOut("A password is required to use this program", btnOK, btnCancel);

    connect(btnOK, &QPushButton::clicked, this, &TfrmLoginPassword::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(vcl::mrCancel); });
}

void TfrmLoginPassword::chkMaskClick() {
    edits_->chkMaskClick();
}

void TfrmLoginPassword::btnOKClick() {
    if (Settings && Settings->CheckStartingPW(edits_->Password())) {
        done(vcl::mrOk);
        return;
    }
    KAVIOglobal::SkinMessageBox("", "Incorrect Password, Please try again.", vcl::mbOK, KAVIOglobal::mtError);
}

void TfrmLoginPassword::CheckCapsLock() {
    edits_->CheckCapsLock();
}

int TfrmLoginPassword::ShowModal() {
    const int result = exec();
    return result == vcl::mrOk ? vcl::mrOk : vcl::mrCancel;
}

void TfrmLoginPassword::showEvent(QShowEvent* event) {
    KWFormUtils::CenterForm(this);
    QDialog::showEvent(event);
}

void TfrmLoginPassword::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        done(vcl::mrCancel);
        return;
    }
    QDialog::keyPressEvent(event);
}
