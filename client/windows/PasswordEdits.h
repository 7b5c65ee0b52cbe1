#pragma once
// A password typed either masked or in plain: two edits at the same place, one visible at a
// time, txtPassword masked and txtPasswordEdit plain. Switching carries the typed text over
// to the edit that becomes visible and empties the other.
#include <QWidget>

class QLineEdit;
class QStackedLayout;

class TPasswordEdits : public QWidget {
    Q_OBJECT
public:
    explicit TPasswordEdits(QWidget* parent = nullptr);

    void SetMasked(bool Masked);
    bool Masked() const;
    QLineEdit* VisibleEdit() const;

    QLineEdit* txtPassword = nullptr;
    QLineEdit* txtPasswordEdit = nullptr;

private:
    QStackedLayout* edits_ = nullptr;
};
