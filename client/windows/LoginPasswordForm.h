#pragma once
// The start-up password prompt. For now it asks through the dialog service's input box and
// checks the answer against the start-up password; the prompt window itself (masked and plain
// edits, the "Mask Password" box, the caps-lock balloon) comes with the small dialogs.
#include <QDialog>

class TfrmLoginPassword : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLoginPassword(QWidget* parent = nullptr);

    // vcl::mrOk once the right password was given; vcl::mrCancel when the user gave up.
    int ShowModal();
};
