#pragma once
// The start-up password prompt. It closes with OK only once the right password was typed
// (checked through the settings' salted hash), and with Cancel when the user gives up. While
// it is up, a balloon at the password edit warns that Caps Lock is on.
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TBalloonControl;
class TKWKeyState;
class TPasswordPrompt;

class TfrmLoginPassword : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLoginPassword(QWidget* parent = nullptr);

    // Centred in the work area; vcl::mrOk or vcl::mrCancel.
    int ShowModal();

    QLineEdit* txtPassword = nullptr;     // masked
    QLineEdit* txtPasswordEdit = nullptr; // plain, at the same place
    QCheckBox* chkMask = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    TBalloonControl* bcCapsLock = nullptr;
    TKWKeyState* KeyState = nullptr;

    void chkMaskClick();
    void btnOKClick();
    // Shows the Caps Lock balloon while Caps Lock is on, and closes balloons otherwise.
    void CheckCapsLock();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TPasswordPrompt* prompt_ = nullptr;
};
