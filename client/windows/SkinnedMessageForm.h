#pragma once
// The program's own message box: an icon, the message, an optional check box and up to four
// buttons packed to the right. Enter answers OK and Escape Cancel, whatever buttons show;
// Ctrl+C copies a text picture of the box.
#include <QDialog>

#include <cstdint>
#include <string>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfrmSkinnedMessage : public QDialog {
    Q_OBJECT
public:
    // Button mask bits.
    static constexpr uint16_t ButtonYes = 1, ButtonNo = 2, ButtonOk = 4, ButtonCancel = 8;
    // Icons by number; any other number shows none.
    enum Icon : uint8_t { IconWarning = 0, IconError = 1, IconInformation = 2, IconQuestion = 3 };

    explicit TfrmSkinnedMessage(QWidget* parent = nullptr);

    // The dialog skin file; the box takes its look from the application's style sheet.
    void Prepare(const std::string& SkinFile);
    void SetTitle(const QString& Title);
    void SetMessage(const QString& Message);
    // Shows the box modally; 6 Yes, 7 No, 1 OK, 2 Cancel.
    int ShowModal();
    // The text Ctrl+C puts on the clipboard.
    QString CopyText() const;

    QString FTitle;
    QString FMessage;
    uint16_t FButtons = ButtonOk;
    uint8_t FIcon = IconWarning;
    QString FPromptText;
    bool FPromptChecked = false;

    QLabel* imgWarning = nullptr;
    QLabel* imgError = nullptr;
    QLabel* imgInfo = nullptr;
    QLabel* imgQuestion = nullptr;
    QLabel* lblMessage = nullptr;
    QCheckBox* chkPrompt = nullptr;
    QPushButton* pnlYes = nullptr;
    QPushButton* pnlNo = nullptr;
    QPushButton* pnlOk = nullptr;
    QPushButton* pnlCancel = nullptr;
    QPlainTextEdit* memoCopier = nullptr;

    // The 32 x 32 picture of an icon.
    static QPixmap Picture(int Icon);

protected:
    // Sizes the window so that the whole wrapped text shows.
    void FitText();
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;
};
