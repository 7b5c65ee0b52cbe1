#pragma once
// The profile viewer: another user's extended profile (nickname, location, comment, e-mail,
// gender, age, notes and picture), with buttons to call the user or send a message. The main
// window owns the viewers; the window manager opens or reuses one and the profile fills it
// when it arrives.
#include <QWidget>

#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QFrame;

class TfrmProfileGet : public QWidget {
    Q_OBJECT
public:
    explicit TfrmProfileGet(QWidget* parent = nullptr);

    // Empties the picture and every field; the caption goes back to "User Profile".
    void Clear();
    // Fills the fields the profile text names (with Success), then captions the window with
    // the nickname shown. Peer text goes into plain-text fields only.
    void ShowProfile(bool Success, const std::string& Reason, const std::string& PictureFile,
                     const std::string& Rating, const std::string& ProfileText, const std::string& Text3,
                     const std::string& UserID);

    // The picture or, where none could be shown, the note in lblProfile: never both.
    void ShowPictureOrNote(bool PictureShown);

    void btnCallClick();
    void btnSendMessageClick();

    QLineEdit* txtNickName = nullptr;
    QLineEdit* txtLocation = nullptr;
    QLineEdit* txtComment = nullptr;
    QLineEdit* txtEmail = nullptr;
    QLineEdit* cboGender = nullptr;
    QLineEdit* txtAge = nullptr;
    QPlainTextEdit* memNotes = nullptr;
    QFrame* pnlProfile = nullptr;
    QLabel* lblProfile = nullptr;
    QLabel* imgCapture = nullptr;
    QPushButton* btnCall = nullptr;
    QPushButton* btnSendMessage = nullptr;
    QPushButton* btnClose = nullptr;

    // The user whose profile is shown; set by the window manager.
    std::string FUid;
    bool FCentred = false;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
