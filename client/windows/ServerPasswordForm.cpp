/*
 * A modal dialog where the user enters a server password that support gave them; the caller reads
 * txtPW after ShowModal returns mrOk. OK is the default button, so Enter in the edit also answers
 * OK.
 */
#include "ServerPasswordForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "DialogService.h"
#include "KWFormUtils.h"

namespace {

// Longer typed or pasted text is cut to this many characters by the edit.
constexpr int MaxPasswordLength = 255;

} // namespace

TfrmServerPassword::TfrmServerPassword(QWidget* parent) : QDialog(parent) {
    setObjectName("frmServerPassword");
    setWindowTitle("Reset Server Password");

    auto* note =
        new QLabel("In very rare cases you may receive a message from the program that your server password "
                   "could not be "
                   "verified and to contact support to reset it. If this occurs enter the password that was "
                   "e-mailed to you "
                   "from support and press OK.\n\n"
                   "If you have not been instructed by support to enter this password, press Cancel now!",
                   this);
    note->setWordWrap(true);
    // Keeps the wrapped note from being squeezed into a tall narrow column.
    note->setMinimumWidth(360);
    auto* prompt = new QLabel("Enter Server Password:", this);
    txtPW = new QLineEdit(this);
    txtPW->setObjectName("txtPW");
    txtPW->setMaxLength(MaxPasswordLength);
    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    connect(btnOK, &QPushButton::clicked, this, [this] { done(vcl::mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(vcl::mrCancel); });

    auto* row = new QHBoxLayout;
    row->addWidget(prompt);
    row->addWidget(txtPW, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(row);
    layout->addLayout(buttons);
}

int TfrmServerPassword::ShowModal() {
    // Escape or closing the window gives QDialog's rejected result, which is mapped to mrCancel
    // here, as is anything else but mrOk.
    return exec() == vcl::mrOk ? vcl::mrOk : vcl::mrCancel;
}

void TfrmServerPassword::showEvent(QShowEvent* event) {
    // Centred before the base show, so the window appears at its final place.
    KWFormUtils::CenterForm(this);
    QDialog::showEvent(event);
}
