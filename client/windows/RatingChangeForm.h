#pragma once
// Confirms the switch to the clean (family) area: the user ticks that nickname, location and
// comment are fit for it, and that they are dressed for it, before OK is possible. OK keeps
// the edited user information and writes the settings at once.
#include <QDialog>

#include <array>

class QCheckBox;
class QLineEdit;
class QPushButton;

class TfrmRatingChange : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRatingChange(QWidget* parent = nullptr);

    // Runs the dialog modally; true exactly when it closed with OK.
    static bool Execute();

    void CheckBoxClick();
    void btnOKClick();

    QLineEdit* txtNickName = nullptr;
    QLineEdit* txtLocation = nullptr;
    QLineEdit* txtComment = nullptr;
    QCheckBox* Checkbox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QCheckBox* CheckBox4 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::array<QCheckBox*, 4> boxes() const { return {Checkbox1, CheckBox2, CheckBox3, CheckBox4}; }
};
