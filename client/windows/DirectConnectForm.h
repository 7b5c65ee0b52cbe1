#pragma once
// Calls another computer by its address, without the directory or a user id
// (frmDirectConnect). The main window shows the call's statuses here and closes the window
// when the call is established. The unit keeps at most one such window.
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TfrmDirectConnect : public QWidget {
    Q_OBJECT
public:
    explicit TfrmDirectConnect(QWidget* parent = nullptr);
    // Saves the window's position; the unit then holds no window.
    ~TfrmDirectConnect() override;

    // One status of the direct call, compared exactly: "Connection successful." closes the
    // window, "Ringing..." gives Connect back and takes Stop away.
    void SetStatus(const std::string& Text);
    // Calls the address typed (127.0.0.1 when none) with the password typed.
    void Connect();
    // Ends every call of the client, not only the direct one.
    void btnStopClick();
    // The outer size ends 8 pixels beyond the Help button.
    void SkinChanged();

    bool ShownOnce = false;

    QLabel* Image1 = nullptr;
    QLineEdit* txtIPHostname = nullptr;
    QLineEdit* txtPassword = nullptr;
    QLineEdit* editStatus = nullptr;
    QPushButton* btnConnect = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnClose = nullptr;
    QToolButton* btnHelp = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

namespace DirectConnectForm {

// Creates the window when there is none; else empties its status and shows it again, with
// the address and password as they were typed.
void ShowDirectConnect();
// The unit's window, or null.
TfrmDirectConnect* DirectConnect();

} // namespace DirectConnectForm
