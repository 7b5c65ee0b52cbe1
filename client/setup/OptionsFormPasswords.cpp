// The options window's content filter and start-up password. Both passwords are one: the
// settings keep it only as a salted hash, so it is checked and set through them.
#include "OptionsForm.h"

#include "DialogService.h"
#include "KAV2Settings.h"
#include "KAVIOglobal.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

// Cancel gives no value. With no settings loaded, any typed text counts as wrong, since the check
// needs the stored hash.
std::optional<bool> TfrmOptions::AskFilterPassword() {
    vcl::InputBoxRequest request;
    request.caption = "Password Required";
    request.prompt = "Enter password";
    request.password = true;
    const auto typed = vcl::dialogs().inputBox(request);
    if (!typed)
        return std::nullopt;
    return Settings && Settings->CheckStartingPW(*typed);
}

void TfrmOptions::ShowFilterChoice(bool PasswordRequired) {
    optRatedG->setEnabled(!PasswordRequired);
    optRatedA->setEnabled(!PasswordRequired);
    btnChangeFilter->setEnabled(PasswordRequired);
}

void TfrmOptions::optFilterPWYesClick() {
    if (optFilterPWYes->isChecked())
        ShowFilterChoice(true);
}

// Turning the requirement off needs the password. On Cancel or a wrong password the choice falls
// back to Yes and the ratings lock again. Only a wrong password shows a message; Cancel returns
// silently.
void TfrmOptions::optFilterPWNoClick() {
    if (!optFilterPWNo->isChecked())
        return;
    const auto right = AskFilterPassword();
    if (right && *right) {
        ShowFilterChoice(false);
        return;
    }
    if (right)
        KAVIOglobal::SkinMessageBox("", "Incorrect Password", vcl::mbOK, KAVIOglobal::mtError, this);
    optFilterPWYes->setChecked(true);
    ShowFilterChoice(true);
}

// Unlocks the rating radios for this visit while the requirement stays on. They lock again when
// FormShow reloads and calls ShowFilterChoice.
void TfrmOptions::btnChangeFilterClick() {
    const auto right = AskFilterPassword();
    if (!right)
        return;
    if (!*right) {
        KAVIOglobal::SkinMessageBox("", "Incorrect Password", vcl::mbOK, KAVIOglobal::mtError, this);
        return;
    }
    optRatedG->setEnabled(true);
    optRatedA->setEnabled(true);
}

// This password acts at once and is written to the settings file here, not on OK, so Cancel does
// not undo it.
void TfrmOptions::btnChangePasswordClick() {
    if (!Settings)
        return;
    // With no password set, the old-password field is disabled, so it is emptied and the check
    // runs on empty text rather than on whatever the field still held.
    if (!Settings->HasStartingPW())
        txtPWOld->clear();
    if (!Settings->CheckStartingPW(txtPWOld->text().toStdString())) {
        KAVIOglobal::SkinMessageBox("", "Incorrect Old Password", vcl::mbOK, KAVIOglobal::mtError, this);
        return;
    }
    const std::string typed = txtPWNew->text().toStdString();
    if (typed != txtPWConfirm->text().toStdString()) {
        KAVIOglobal::SkinMessageBox(
            "", "The New Password and the Confirm Password do not match, please check them and try again.",
            vcl::mbOK, KAVIOglobal::mtError, this);
        return;
    }
    // Without a hash the old password stays: the new one is never kept in the clear.
    if (!Settings->SetStartingPW(typed)) {
        KAVIOglobal::SkinMessageBox("", "Your password could not be changed.", vcl::mbOK,
                                    KAVIOglobal::mtError, this);
        return;
    }
    Settings->Save();
    KAVIOglobal::SkinMessageBox("", "Your password has been changed.", vcl::mbOK, KAVIOglobal::mtInformation,
                                this);
    // An empty new password leaves nothing to enter next time, so the old-password controls are
    // disabled; a non-empty one enables them for the next change.
    lblPWOld->setEnabled(!typed.empty());
    txtPWOld->setEnabled(!typed.empty());
}
