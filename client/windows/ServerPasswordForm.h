#pragma once
// The server password dialog: support may give the user a new server password to enter here.
// OK and Cancel only close it; its caller reads txtPW.
#include <QDialog>

class QLineEdit;
class QPushButton;

class TfrmServerPassword : public QDialog {
    Q_OBJECT
public:
    explicit TfrmServerPassword(QWidget* parent = nullptr);

    // Centred on the screen; vcl::mrOk or vcl::mrCancel.
    int ShowModal();

    QLineEdit* txtPW = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};
