#pragma once
// The administrative message viewer: a modeless window that frees itself when closed. The text
// is shown as plain text. Still to come with the small dialogs: the saved position, copying
// with Ctrl+C and the panic keys.
#include <QDialog>

class QPlainTextEdit;

class TfrmAdminMsg : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAdminMsg(QWidget* parent = nullptr);

    QPlainTextEdit* memMessage = nullptr;
};
