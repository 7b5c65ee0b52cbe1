#include "RoomPasswordForm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "DialogService.h"
#include "FormControls.h"
#include "KWFormUtils.h"
#include "PasswordEdits.h"

TfrmRoomPassword::TfrmRoomPassword(QWidget* parent) : QDialog(parent) {
    setObjectName("frmRoomPassword");
    setWindowTitle("Enter Room Password");

    Edits = new TPasswordEdits(this);
    btnOK = FormControls::Button(this, "btnOK", "OK");
    btnCancel = FormControls::Button(this, "btnCancel", "Cancel");
    connect(btnOK, &QPushButton::clicked, this, [this] { done(vcl::mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(vcl::mrCancel); });
    Edits->LayOut("This Room Requires a Password to enter.", btnOK, btnCancel);
}

int TfrmRoomPassword::ShowModal() {
    KWFormUtils::CenterForm(this);
    return exec() == vcl::mrOk ? vcl::mrOk : vcl::mrCancel;
}

std::string TfrmRoomPassword::Password() const {
    return Edits->Password();
}
