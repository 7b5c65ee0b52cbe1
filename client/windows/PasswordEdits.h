#pragma once
// What every password prompt has: a masked and a plain edit at the same place, the "Mask
// Password" box that switches between them (remembered in the settings for the next prompt),
// and the Caps Lock balloon at the visible edit while Caps Lock is on.
#include <QObject>

#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QString;
class QStackedLayout;
class QWidget;
class TBalloonControl;
class TKWKeyState;

class TPasswordEdits : public QObject {
    Q_OBJECT
public:
    // Makes the controls on Form, with their given object names; the box takes MaskPasswords.
    explicit TPasswordEdits(QWidget* Form);

    QLineEdit* VisibleEdit() const;
    // The text of the visible edit.
    std::string Password() const;

    // Lays the form out as a password prompt: Intro, "Password:" with the edits, then the box
    // and the two buttons. Enter in either edit clicks OK.
    void LayOut(const QString& Intro, QPushButton* OK, QPushButton* Cancel);

    // The box was clicked: the text moves into the edit now shown.
    void chkMaskClick();
    // Shows the balloon while Caps Lock is on, and closes balloons otherwise. Runs also
    // whenever the form becomes active.
    void CheckCapsLock();

    QLineEdit* txtPassword = nullptr;     // masked
    QLineEdit* txtPasswordEdit = nullptr; // plain
    QCheckBox* chkMask = nullptr;
    TBalloonControl* bcCapsLock = nullptr;
    TKWKeyState* KeyState = nullptr;
    // The two edits, for the form's layout.
    QStackedLayout* Edits = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* form_;
};
