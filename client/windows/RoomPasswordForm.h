#pragma once
// Asks for the password of a room. The caller captions it (the directory names the room) and,
// on OK, reads the password from the visible edit.
#include <QDialog>

#include "DialogService.h"

#include <string>

class QLineEdit;
class QPushButton;
class TPasswordPrompt;

class TfrmRoomPassword : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRoomPassword(QWidget* parent = nullptr);

    // vcl::mrOk or vcl::mrCancel.
    int ShowModal();
    // The text of whichever edit is visible.
    std::string Password() const;

    TPasswordPrompt* Prompt = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // Escape, and closing the window, cancel.
    void reject() override { done(vcl::mrCancel); }
};
