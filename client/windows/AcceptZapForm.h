#pragma once
// The incoming quick-message prompt (frmAcceptZap, "Accept Audio/Video Message?"): who sends,
// how big the message is, the sender's mini profile, and Accept, Always accept, Decline or
// Decline and ignore. Exactly one answer goes to the main window's AnswerZap per window; a
// close without a button declines. The administrator's messages are never declined: every
// declining answer to them is "always accept".
#include "PromptForm.h"

#include <cstdint>
#include <string>

class QLabel;
class QPushButton;

class TfrmAcceptZap : public TKAVPromptForm {
    Q_OBJECT
public:
    explicit TfrmAcceptZap(QWidget* parent = nullptr);

    // Puts the name in place of "%1" in the prompt.
    void SetSender(const std::string& Name);
    // "Size: <bytes> bytes".
    void SetSize(int32_t Size);
    const std::string& ProfileUID() const override { return SenderUID; }

    void btnAcceptClick();
    void btnAlwaysAcceptClick();
    void btnDeclineClick();
    void btnIgnoreClick();

    std::string SenderName;
    int32_t MessageID = 0;
    int32_t Size = 0;
    std::string SenderUID;

    QLabel* Image1 = nullptr;
    QLabel* lblPrompt = nullptr;
    QLabel* lblSize = nullptr;
    QPushButton* btnAccept = nullptr;
    QPushButton* btnAlwaysAccept = nullptr;
    QPushButton* btnDecline = nullptr;
    QPushButton* btnIgnore = nullptr;

protected:
    void EscapePressed() override { btnDeclineClick(); }
    void Deliver(int Code) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // The declining answer, or "always accept" for the administrator.
    int Declining(int Code) const;
};
