#pragma once
// The auto-update window (frmAutoUpdate): shows what the engine reports about an update, starts
// and cancels its download, and has its own taskbar entry. The main window creates it, fills it
// from the engine's update events and frees it: the window never closes by itself.
#include <QWidget>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

class TfrmAutoUpdate : public QWidget {
    Q_OBJECT
public:
    explicit TfrmAutoUpdate(QWidget* parent = nullptr);

    void btnUpdateClick();
    // The close box, Esc, Close and Cancel all come here: a running download is only given up
    // after a confirmation.
    void btnCancelClick();
    // The client area ends 8 pixels beyond the Help button.
    void SkinChanged();

    // Set when the download starts; the main window clears it when the download ends.
    bool DownloadStarted = false;

    QLabel* lblTitle = nullptr;
    QLabel* imgKavio = nullptr;
    QLabel* lblStatus = nullptr;
    QPlainTextEdit* memoMessage = nullptr;
    QProgressBar* fgStatus = nullptr;
    QCheckBox* chkAutoDoIt = nullptr;
    QPushButton* btnUpdate = nullptr;
    QPushButton* btnCancel = nullptr;
    QToolButton* btnHelp = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
};

namespace AutoUpdateForm {

// Tells the user, in a box of Owner, that the downloaded update waits for the program to end;
// OK closes the main window.
void UpdateDownloaded(QWidget* Owner);

} // namespace AutoUpdateForm
