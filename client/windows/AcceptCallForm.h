#pragma once
// The incoming-call prompt (frmAcceptCall, "Accept Call?"): who calls, their mini profile, and
// Yes, No or No and ignore. The window manager opens one per incoming call; its answer goes to
// the main window's AnswerCall exactly once: by a button, Esc, the time-out, the call going
// away, or a close without any of these (which answers as No).
#include "PromptForm.h"

#include <cstdint>
#include <string>

class QLineEdit;
class QPushButton;
class QTimer;

class TfrmAcceptCall : public TKAVPromptForm {
    Q_OBJECT
public:
    // The time-out used when the settings' is out of range.
    static constexpr int DefaultTimeOutSeconds = 30;
    static constexpr int MaxTimeOutSeconds = 3600;

    // The time-out starts here, not at the first show.
    explicit TfrmAcceptCall(QWidget* parent = nullptr);

    // An empty name or location shows as "[unknown]".
    void SetCallerName(const std::string& Name);
    void SetCallerLocation(const std::string& Location);
    const std::string& ProfileUID() const override { return CallerUID; }

    // The time-out in milliseconds for CallTimeOut seconds; outside 1..3600 seconds the default.
    static int TimeOutMs(int Seconds);

    void btnYesClick();
    void btnNoClick();
    void btnIgnoreClick();

    std::string CallerName;
    std::string CallerLocation;
    int32_t CallID = 0;
    std::string CallerUID;

    QLineEdit* editName = nullptr;
    QLineEdit* editLocation = nullptr;
    QPushButton* btnYes = nullptr;
    QPushButton* btnNo = nullptr;
    QPushButton* btnIgnore = nullptr;
    QTimer* timTimeOut = nullptr;

protected:
    void EscapePressed() override { btnNoClick(); }
    void Deliver(int Code) override;
    void closeEvent(QCloseEvent* e) override;
};
