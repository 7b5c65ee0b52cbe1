/*
 * Shows the start-up password dialog. The edits, mask box, Caps Lock balloon and key watcher all
 * come from a TPasswordPrompt; the form keeps pointers to them and forwards chkMaskClick and
 * CheckCapsLock to it. OK closes the dialog only when Settings exists and CheckStartingPW accepts
 * the typed password. Otherwise an error box appears and the dialog stays open. Cancel and Escape
 * both end it with vcl::mrCancel, and ShowModal turns any other result into vcl::mrCancel.
 */
#include "LoginPasswordForm.h"

#include <QKeyEvent>
#include <QPushButton>

#include "DialogService.h"
#include "FormControls.h"
#include "KAV2Settings.h"
#include "KAVIOglobal.h"
#include "KWFormUtils.h"
#include "PasswordPrompt.h"

TfrmLoginPassword::TfrmLoginPassword(QWidget* parent) : QDialog(parent) {
    setObjectName("frmLoginPassword");
    setWindowTitle("Login Password");

    prompt_ = new TPasswordPrompt(this);
    // These fields alias the prompt's own widgets, so callers can reach them under the form's
    // names.
    txtPassword = prompt_->txtPassword;
    txtPasswordEdit = prompt_->txtPasswordEdit;
    chkMask = prompt_->chkMask;
    bcCapsLock = prompt_->bcCapsLock;
    KeyState = prompt_->KeyState;
    btnOK = FormControls::Button(this, "btnOK", "OK", "Submit Password");
    btnCancel = FormControls::Button(this, "btnCancel", "Cancel", "Cancel this Window");
    // LayOut places the two buttons, so they must exist before this call.
    prompt_->LayOut("A password is required to use this program", btnOK, btnCancel);

    connect(btnOK, &QPushButton::clicked, this, &TfrmLoginPassword::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(vcl::mrCancel); });
}

void TfrmLoginPassword::chkMaskClick() {
    prompt_->chkMaskClick();
}

void TfrmLoginPassword::CheckCapsLock() {
    prompt_->CheckCapsLock();
}

void TfrmLoginPassword::btnOKClick() {
    // With no Settings, no password is accepted.
    if (Settings && Settings->CheckStartingPW(prompt_->Password())) {
        done(vcl::mrOk);
        return;
    }
    KAVIOglobal::SkinMessageBox("", "Incorrect Password, Please try again.", vcl::mbOK, KAVIOglobal::mtError,
                                this);
}

int TfrmLoginPassword::ShowModal() {
    const int result = exec();
    // Closing through the title bar makes exec return the rejected result, which becomes
    // vcl::mrCancel.
    return result == vcl::mrOk ? vcl::mrOk : vcl::mrCancel;
}

void TfrmLoginPassword::showEvent(QShowEvent* event) {
    KWFormUtils::CenterForm(this);
    QDialog::showEvent(event);
}

void TfrmLoginPassword::keyPressEvent(QKeyEvent* event) {
    // Escape is handled here so the result is vcl::mrCancel instead of QDialog's default
    // rejection.
    if (event->key() == Qt::Key_Escape) {
        done(vcl::mrCancel);
        return;
    }
    QDialog::keyPressEvent(event);
}
