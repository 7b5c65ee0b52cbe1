#pragma once
// What a password dialog adds to the masked/plain edit pair: the "Mask Password" box that
// switches between them (remembered in the settings for the next prompt), and the Caps Lock
// balloon at the visible edit while Caps Lock is on, checked also whenever the form becomes
// active.
#include <QObject>

#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QString;
class QWidget;
class TBalloonControl;
class TKWKeyState;
class TPasswordEdits;

class TPasswordPrompt : public QObject {
    Q_OBJECT
public:
    // Makes the controls on Form; the box takes MaskPasswords.
    explicit TPasswordPrompt(QWidget* Form);

    QLineEdit* VisibleEdit() const;
    // The text of the visible edit.
    std::string Password() const;

    // Lays the form out as a password prompt: Intro, "Password:" with the edits, then the box
    // and the two buttons. Enter in either edit clicks OK.
    void LayOut(const QString& Intro, QPushButton* OK, QPushButton* Cancel);

    // The box was clicked: the text moves into the edit now shown.
    void chkMaskClick();
    // Shows the balloon while Caps Lock is on, and closes balloons otherwise.
    void CheckCapsLock();

    TPasswordEdits* Edits = nullptr;
    QLineEdit* txtPassword = nullptr;     // masked
    QLineEdit* txtPasswordEdit = nullptr; // plain
    QCheckBox* chkMask = nullptr;
    TBalloonControl* bcCapsLock = nullptr;
    TKWKeyState* KeyState = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* form_;
};
