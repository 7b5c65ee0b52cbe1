/*
 * Asks for a contact password for the call on ChannelID, which the caller sets before OK or Cancel
 * can act on it. OK, or Return in either edit, sends the text of the visible edit to retry the
 * call; Cancel and Escape close that channel's calling status; both then close the window, which
 * deletes itself. Showing the window starts a timer whose first tick raises it and arms the Caps
 * Lock check, so key-state changes before that tick show no balloon. The mask choice is read from
 * Settings and written back to it when Settings exists.
 */
#include "ScreeningPasswordForm.h"

#include "BalloonControl.h"
#include "FormControls.h"
#include "KAV2Settings.h"
#include "KAVIOWinMan.h"
#include "KWFormUtils.h"
#include "KWKeyState.h"
#include "PasswordEdits.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Delay from showing the window to its one bring-to-front tick.
constexpr int BringToFrontMs = 800;

} // namespace

TfrmScreeningPassword::TfrmScreeningPassword(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    setObjectName("frmScreeningPassword");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Contact User Password");

    auto* intro = new QLabel("A password is required to contact this user", this);
    auto* prompt = new QLabel("Password:", this);
    edits_ = new TPasswordEdits(this);
    txtPassword = edits_->txtPassword;
    txtPasswordEdit = edits_->txtPasswordEdit;
    chkMask = new QCheckBox("Mask Password", this);
    chkMask->setObjectName("chkMask");
    btnOk = FormControls::Button(this, "btnOk", "OK", "");
    btnCancel = FormControls::Button(this, "btnCancel", "Cancel", "");
    KWKeyState1 = new TKWKeyState(this);
    KWKeyState1->setObjectName("KWKeyState1");
    bcCapsLock = new TBalloonControl(this);
    bcCapsLock->setObjectName("bcCapsLock");
    BringToFrontTimer = new QTimer(this);
    BringToFrontTimer->setObjectName("BringToFrontTimer");
    BringToFrontTimer->setInterval(BringToFrontMs);

    auto* row = new QHBoxLayout;
    row->addWidget(prompt);
    row->addWidget(edits_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkMask);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(row);
    layout->addStretch(1);
    layout->addLayout(buttons);
    resize(309, 136);

    // The prompt opens masked or plain as the user last chose.
    chkMask->setChecked(Settings && Settings->MaskPasswords);
    // Brings the edits in line with the check box, so VisibleEdit answers for the chosen mode from
    // the start.
    edits_->SetMasked(chkMask->isChecked());
    bcCapsLock->SetCapsLockWarning(txtPassword);

    connect(chkMask, &QCheckBox::clicked, this, &TfrmScreeningPassword::chkMaskClick);
    connect(btnOk, &QPushButton::clicked, this, &TfrmScreeningPassword::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmScreeningPassword::btnCancelClick);
    // Return in either the masked or the plain edit answers as OK, so it works whichever one is
    // shown.
    for (QLineEdit* edit : {txtPassword, txtPasswordEdit})
        connect(edit, &QLineEdit::returnPressed, this, &TfrmScreeningPassword::btnOkClick);
    connect(BringToFrontTimer, &QTimer::timeout, this, &TfrmScreeningPassword::BringToFrontTimerTimer);
    // Caps Lock changes before the first timer tick are ignored; after it, every change re-runs
    // the check.
    KWKeyState1->OnCapsLock = [this](TKWKeyState*) {
        if (CapsLockArmed)
            CheckCapsLock();
    };
    FormControls::FollowSkin(this, [this] { SkinChanged(); });
    KWFormUtils::CenterForm(this);
}

void TfrmScreeningPassword::btnOkClick() {
    const std::string password = edits_->VisibleEdit()->text().toStdString();
    KAVIOWinMan::RetryCallWithPassword(ChannelID, password);
    // The window is set to delete on close, so nothing of it may be used after this call.
    close();
}

void TfrmScreeningPassword::btnCancelClick() {
    KAVIOWinMan::CloseCallingStatus(ChannelID);
    close();
}

void TfrmScreeningPassword::chkMaskClick() {
    edits_->SetMasked(chkMask->isChecked());
    // Without Settings the choice applies to this window only and is not kept.
    if (Settings)
        Settings->MaskPasswords = chkMask->isChecked();
}

void TfrmScreeningPassword::BringToFrontTimerTimer() {
    // Stopped first, so the raise runs once per show.
    BringToFrontTimer->stop();
    CapsLockArmed = true;
    // Every balloon is hidden before raising; CheckCapsLock then shows this window's own if Caps
    // Lock is on.
    TBalloonControl::HideAll();
    raise();
    activateWindow();
    CheckCapsLock();
}

void TfrmScreeningPassword::CheckCapsLock() {
    if (KWKeyState1->CapsLockOn())
        bcCapsLock->Show();
    else
        TBalloonControl::HideAll();
}

void TfrmScreeningPassword::SkinChanged() {
    FormControls::FitBeyond(this, btnCancel);
}

void TfrmScreeningPassword::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    BringToFrontTimer->start();
}

void TfrmScreeningPassword::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        btnCancelClick();
        return;
    }
    QWidget::keyPressEvent(e);
}
