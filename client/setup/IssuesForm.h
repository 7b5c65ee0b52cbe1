#pragma once
// Asks what to do with the quick messages left in the inbox (frmIssues). The caller acts on the
// answer; the window itself changes nothing.
#include <QDialog>

#include <cstdint>

class QPushButton;

class TfrmIssues : public QDialog {
    Q_OBJECT
public:
    // The answers Execute returns.
    enum Choice : uint8_t { Cancel = 0, Leave = 1, Save = 2, Discard = 3 };

    explicit TfrmIssues(QWidget* parent = nullptr);

    // Asks modally and returns the answer; Cancel, Esc and the close box give Cancel. The window
    // lives only for the question.
    static uint8_t Execute();

    uint8_t FChoice = Cancel;
    // Ends the question with this answer, as its button would.
    void Choose(Choice Value);

    QPushButton* btnSaveThem = nullptr;
    QPushButton* btnDiscardThem = nullptr;
    QPushButton* btnLeaveThem = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void SkinChanged();
};
