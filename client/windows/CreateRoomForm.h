#pragma once
// Asks for the name and password of a new conference room. A name the directory lists as a
// room already (exactly, letter case counting) keeps the dialog open; on OK the caller reads
// txtRoomName and txtPassword.
#include <QDialog>

#include "DialogService.h"

#include <string>
#include <vector>

class QLineEdit;
class QPushButton;
class QToolButton;

class TfrmCreateRoom : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCreateRoom(QWidget* parent = nullptr);

    // vcl::mrOk or vcl::mrCancel.
    int ShowModal();
    void btnCreateClick();
    // Escape, and closing the window, cancel.
    void reject() override { done(vcl::mrCancel); }

    // The rooms listed now, given by the caller.
    std::vector<std::string> ExistingRooms;

    QLineEdit* txtRoomName = nullptr;
    QLineEdit* txtPassword = nullptr;
    QPushButton* btnCreate = nullptr;
    QPushButton* btnCancel = nullptr;
    QToolButton* btnHelp = nullptr;
};
