/*
 * A modal dialog asking for a room's password: a TPasswordPrompt lays out the prompt text with OK
 * and Cancel, each button ends the dialog with its vcl result, and Password reads the prompt's
 * text afterwards.
 */
#include "RoomPasswordForm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "DialogService.h"
#include "FormControls.h"
#include "KWFormUtils.h"
#include "PasswordPrompt.h"

TfrmRoomPassword::TfrmRoomPassword(QWidget* parent) : QDialog(parent) {
    setObjectName("frmRoomPassword");
    setWindowTitle("Enter Room Password");

    Prompt = new TPasswordPrompt(this);
    btnOK = FormControls::Button(this, "btnOK", "OK");
    btnCancel = FormControls::Button(this, "btnCancel", "Cancel");
    connect(btnOK, &QPushButton::clicked, this, [this] { done(vcl::mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(vcl::mrCancel); });
    Prompt->LayOut("This Room Requires a Password to enter.", btnOK, btnCancel);
}

int TfrmRoomPassword::ShowModal() {
    KWFormUtils::CenterForm(this);
    // Any result other than mrOk, such as the one a reject gives, comes back as mrCancel.
    return exec() == vcl::mrOk ? vcl::mrOk : vcl::mrCancel;
}

std::string TfrmRoomPassword::Password() const {
    return Prompt->Password();
}
