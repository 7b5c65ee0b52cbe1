#pragma once
// The administrative message viewer: a modeless window that frees itself when closed and
// keeps its position between runs. The text is shown as plain text.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class TfrmAdminMsg : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAdminMsg(QWidget* parent = nullptr);
    ~TfrmAdminMsg() override;

    QPlainTextEdit* memMessage = nullptr;
    QPushButton* btnOK = nullptr;
    // The window was placed on its first showing.
    bool FShown = false;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};
