#pragma once
// Follows an outgoing call to one user (frmCallingStatus): places the call through the call
// manager, shows the engine's status texts over a waiting bar, and offers Redial, Leave
// Message and Cancel. The window manager keeps one per callee and routes the call's statuses
// here; the window frees itself when closed.
#include <QWidget>

#include <cstdint>
#include <string>

class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class QToolButton;

class TfrmCallingStatus : public QWidget {
    Q_OBJECT
public:
    explicit TfrmCallingStatus(QWidget* parent = nullptr);
    // Saves the window's position.
    ~TfrmCallingStatus() override;

    // Keeps the callee and the call's address and contact password, then places the call.
    void StartCall(const std::string& CalleeName, const std::string& CalleeLocation,
                   const std::string& CalleeUID, const std::string& HostAddress, const std::string& Password);
    // Places the call again with the stored values; the channel id waits for the first status.
    void PlaceCall();
    // One status text of the call, compared exactly.
    void SetStatus(const std::string& Text);
    // The outer size ends 8 pixels beyond the Help button.
    void SkinChanged();

    void btnRedialClick();
    void btnQMClick();
    void btnCancelClick();
    // One step of the waiting bar (every 50 ms while waiting).
    void timerWaitingTimer();

    bool PasswordNoteShown = false;
    bool WaitingDown = false;
    int32_t WaitingPosition = 0;
    bool ShownOnce = false;
    int32_t ChannelID = -1;
    std::string UID;
    std::string Name;
    std::string Location;
    std::string Host;
    // Never logged or shown.
    std::string ContactPassword;

    QLabel* lblAction = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* btnRedial = nullptr;
    QPushButton* btnQM = nullptr;
    QPushButton* btnCancel = nullptr;
    QToolButton* btnHelp = nullptr;
    QSlider* tbWaiting = nullptr;
    QTimer* timerWaiting = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    void StartWaiting();
    // After a final status: Redial and Leave Message on, the bar stopped and hidden.
    void FinalState();
};
