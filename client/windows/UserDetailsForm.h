#pragma once
// The details of a user as the directory lists them (nickname, location, comment, user id),
// with the privacy note, buttons for a quick message and the profile, and two diagnostics on
// the keyboard: Ctrl+Shift+I shows the user's address, Ctrl+Shift+0 sends it four ICMP echo
// requests, one a second, and lists the answers.
#include <QWidget>

#include <memory>
#include <string>

#include "ICMPPort.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

class TfrmUserDetails : public QWidget {
    Q_OBJECT
public:
    explicit TfrmUserDetails(QWidget* parent = nullptr);
    ~TfrmUserDetails() override;

    // Shows the user's details: with Reuse in the first details window open, brought to the
    // front; otherwise (or when none is open) in a new window owned by the application.
    static TfrmUserDetails* ShowDetails(const std::string& Name, const std::string& Location,
                                        const std::string& Comment, const std::string& UID, bool Reuse);

    void btnQuickMessageClick();
    void btnProfileClick();
    // Ctrl+Shift+I.
    void ShowUserIP();
    // Ctrl+Shift+0: starts a run of four echo requests to the user's address.
    void StartEchoTest();
    void Timer1Timer();

    QLineEdit* txtNickName = nullptr;
    QLineEdit* txtLocation = nullptr;
    QLineEdit* txtComment = nullptr;
    QLineEdit* txtID = nullptr;
    QPlainTextEdit* memoNotice = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnQuickMessage = nullptr;
    QPushButton* btnProfile = nullptr;
    QTimer* Timer1 = nullptr;
    std::unique_ptr<ping::ICMPPort> ICMPPort1;

    std::string FName;
    std::string FLocation;
    std::string FComment;
    std::string FUid;
    int FPingCount = 0;
    bool FCentred = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Fill(const std::string& Name, const std::string& Location, const std::string& Comment,
              const std::string& UID);
    void PlaceWindow();
    void AddLine(const std::string& Line);
    void EchoFailed(ping::IcmpError Error);
    void ICMPPort1DataIn(uint8_t Type, uint8_t SubType, const std::string& Data, bool ChecksumOk);
    // Keys the window sees before its controls; true when handled.
    bool PreviewKey(QKeyEvent* event);
};
