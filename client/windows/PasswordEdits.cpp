/*
 * Builds the masked and plain edits as the two pages of a stacked layout, so one shows at a time
 * and it fills the widget. Masked and VisibleEdit read the current page. SetMasked moves the text
 * to the edit it brings forward.
 */
#include "PasswordEdits.h"

#include <QLineEdit>
#include <QStackedLayout>

TPasswordEdits::TPasswordEdits(QWidget* parent) : QWidget(parent) {
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName("txtPassword");
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPasswordEdit = new QLineEdit(this);
    txtPasswordEdit->setObjectName("txtPasswordEdit");
    // The masked edit is added first, so it is the page shown until SetMasked picks the other.
    edits_ = new QStackedLayout(this);
    edits_->setContentsMargins(0, 0, 0, 0);
    edits_->addWidget(txtPassword);
    edits_->addWidget(txtPasswordEdit);
}

bool TPasswordEdits::Masked() const {
    return edits_->currentWidget() == txtPassword;
}

QLineEdit* TPasswordEdits::VisibleEdit() const {
    return Masked() ? txtPassword : txtPasswordEdit;
}

void TPasswordEdits::SetMasked(bool Masked) {
    QLineEdit* shown = Masked ? txtPassword : txtPasswordEdit;
    QLineEdit* hidden = Masked ? txtPasswordEdit : txtPassword;
    // Asking for the page already shown returns here, so its text is not cleared.
    if (edits_->currentWidget() == shown)
        return;
    // The copy must come before the clear, or the typed text would be lost.
    shown->setText(hidden->text());
    hidden->clear();
    edits_->setCurrentWidget(shown);
}
