#pragma once
// Asks for the callee's contact password when the engine refused a call for the lack of it
// (frmScreeningPassword). OK places the call of that channel again with the password; Cancel
// closes the channel's calling-status window and leaves the engine's channel alone. A balloon
// warns of Caps Lock, from the first tick of the bring-to-front timer on. Frees itself when
// closed.
#include <QWidget>

#include <cstdint>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTimer;
class TBalloonControl;
class TKWKeyState;
class TPasswordEdits;

class TfrmScreeningPassword : public QWidget {
    Q_OBJECT
public:
    explicit TfrmScreeningPassword(QWidget* parent = nullptr);

    void btnOkClick();
    void btnCancelClick();
    void chkMaskClick();
    // The first tick disarms the timer, arms the Caps Lock check and runs it.
    void BringToFrontTimerTimer();
    // Shows the Caps Lock balloon while Caps Lock is on, and closes every balloon otherwise.
    void CheckCapsLock();
    // The outer size ends 8 pixels beyond the Cancel button.
    void SkinChanged();

    bool CapsLockArmed = false;
    int32_t ChannelID = -1;

    QLineEdit* txtPassword = nullptr;     // masked
    QLineEdit* txtPasswordEdit = nullptr; // plain, at the same place
    QCheckBox* chkMask = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    TKWKeyState* KWKeyState1 = nullptr;
    TBalloonControl* bcCapsLock = nullptr;
    QTimer* BringToFrontTimer = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    TPasswordEdits* edits_ = nullptr;
};
