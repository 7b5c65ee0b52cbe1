#pragma once
// The details of a user as the directory lists them (nickname, location, comment, user id),
// with the privacy note, buttons for a quick message and the profile; Ctrl+Shift+I shows the
// user's address.
#include <QWidget>

#include <string>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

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

    QLineEdit* txtNickName = nullptr;
    QLineEdit* txtLocation = nullptr;
    QLineEdit* txtComment = nullptr;
    QLineEdit* txtID = nullptr;
    QPlainTextEdit* memoNotice = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnQuickMessage = nullptr;
    QPushButton* btnProfile = nullptr;

    std::string FName;
    std::string FLocation;
    std::string FComment;
    std::string FUid;
    bool FCentred = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Fill(const std::string& Name, const std::string& Location, const std::string& Comment,
              const std::string& UID);
    void PlaceWindow();
    // Keys the window sees before its controls; true when handled.
    bool PreviewKey(QKeyEvent* event);
};
