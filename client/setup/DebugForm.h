#pragma once
// The debug-log window (frmDebug): one window for the whole program, created when it is first
// needed, into which the client writes its trace lines while debugging is on. Closing it hides
// it and switches debugging off; it is freed only as the program ends.
#include <QWidget>

#include <string>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

class TfrmDebug : public QWidget {
    Q_OBJECT
public:
    explicit TfrmDebug(QWidget* parent = nullptr);
    // Saves the window's position.
    ~TfrmDebug() override;

    void chkVerboseClick();
    void btnClearClick();
    void btnCopyAllClick();
    void btnCopySelectedClick();

    QPlainTextEdit* memoDebugOutput = nullptr;
    QCheckBox* chkVerbose = nullptr;
    QPushButton* btnClear = nullptr;
    QPushButton* btnCopyAll = nullptr;
    QPushButton* btnCopySelected = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool FPlaced = false;
};

namespace DebugForm {

// Creates the window on first use and shows it.
void ShowDebugWindow();
// Creates and shows the window when it does not exist and appends Text as one line.
void AddDebugLine(const std::string& Text);
// Hides the window when it exists.
void HideDebugWindow();
// Frees the window when it exists (at program exit); debugging stays as it is.
void FreeDebugWindow();
// True while the window exists.
bool DebugWindowExists();
// The window, or null before its first use.
TfrmDebug* DebugWindow();

} // namespace DebugForm
