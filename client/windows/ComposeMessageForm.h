#pragma once
// The quick-message composer (frmComposeMessage): a formatted text and, optionally, a picture,
// an audio clip or a video clip recorded from the own camera; it also forwards a received
// message and sends the special pal-authorization request. Several may be open at once, each
// with its own engine composition. It talks to the engine only through the connection manager
// (the global ConMan) and frees itself when closed.
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;
class TfrmKAV2Main;

namespace richtext {
class Editor;
class Viewer;
} // namespace richtext
namespace vcl {
class RollPanel;
}

class TfrmComposeMessage : public QWidget {
    Q_OBJECT
public:
    // Attachment types: the item index of cboAttachType.
    enum TAttachType : int { atNone = 0, atPicture = 1, atAudio = 2, atAudioVideo = 3, atVideo = 4 };

    // Said in the status line when pasted HTML came as its text alone.
    static constexpr const char* FormatsLeftOutText =
        "The pasted text is too large to keep its formats: it was pasted whole, without them.";

    explicit TfrmComposeMessage(QWidget* parent = nullptr);
    ~TfrmComposeMessage() override;

    // Set by the window manager before the first show.
    void SetRecipientLocation(const std::string& Location);
    void SetRecipientName(const std::string& Name);
    void SetMessageText(const std::string& Text);
    void StartForward(const std::string& MessageID);
    void SetForwardText(const std::string& Text);

    // From the main window's handlers.
    void RecordingStopped();
    void SendResult(int Code);
    void SendProgress(const std::string& Text, int Percent);
    // A frame of rows of B,G,R(,X) bytes, the first row the picture's bottom line. Frames that
    // cannot be drawn (VideoFrame::IsDrawable) are dropped.
    void ShowFrame(int UIId, const void* Pixels, int Width, int Height, int BytesPerPixel);
    void ApplyFont(bool Flag);

    void NewComposition();
    void TakePicture();
    void RecordMedia();
    void FillPals();
    void FillModerators();
    void FocusEditor();
    // The editor's plain text and its HTML document; false when there is no HTML.
    bool BuildBody(std::string& Html, std::string& Plain);

    bool SelfTimerRunning() const;
    int AttachType() const;

    // The colour dialog; replaceable so that tests answer it.
    std::function<std::optional<QColor>(const QColor& Initial)> ChooseColor;

    int32_t CompID = -1;
    int32_t UIId = -1;
    int32_t SelfTimerCount = 5;
    std::string RecipientUID;
    std::string InitialText;
    std::string ForwardedText;
    bool ActivatedOnce = false;
    bool SelfViewWasShowing = false;
    bool RecordingPresent = false;
    bool Sending = false;
    bool Sent = false;
    std::vector<std::string> UidList;
    bool ShownOnce = false;
    bool PlainOnlyRecipient = false;
    bool ForwardMode = false;
    std::string ForwardUID;
    std::string ForwardMessageID = "0";
    int32_t SpecialType = -1;

    // The emoticon pictures cut from imgEmoticons, by index.
    std::vector<QPixmap> ilEmoticons;

    vcl::RollPanel* pnlVideoRollPanel = nullptr;
    QLabel* imgVideo = nullptr;
    QLabel* imgEmoticons = nullptr;
    QLabel* lblTo = nullptr;
    QComboBox* cboTo = nullptr;
    QWidget* pnlForwardText = nullptr;
    richtext::Viewer* memoForward = nullptr;
    richtext::Editor* richMessage = nullptr;
    QMenu* pumRich = nullptr;
    QToolButton* btnEmoticons = nullptr;
    QMenu* pumEmoticons = nullptr;
    QToolButton* btnStyleBold = nullptr;
    QToolButton* btnStyleItalic = nullptr;
    QToolButton* btnStyleUnderline = nullptr;
    QToolButton* btnFontColor = nullptr;
    QCheckBox* chkAllowForward = nullptr;
    QComboBox* cboAttachType = nullptr;
    QProgressBar* fgProgress = nullptr;
    QLabel* StatStatus = nullptr;
    QPushButton* btnRecord = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnPlay = nullptr;
    QPushButton* btnStartOver = nullptr;
    QPushButton* btnSelfTimer = nullptr;
    QPushButton* btnCancel = nullptr;
    QToolButton* btnHelp = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnSend = nullptr;
    QTimer* timContact = nullptr;
    QTimer* SelfTimer = nullptr;

    // The handlers of the buttons, menus and keys.
    void btnRecordClick();
    void btnStopClick();
    void btnPlayClick();
    void btnStartOverClick();
    void btnSelfTimerClick();
    void btnSendClick();
    void btnStyleClick(QObject* Sender);
    void btnFontColorClick();
    void EmoticonClick(QAction* Item);
    void cboAttachTypeChange();
    void SetAttachType(int Type);
    // One second of the self-timer.
    void SelfTimerTimer();

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildControls();
    void BuildEmoticonMenu();
    void BuildShortcuts();
    void FormShow();
    void FormActivate();
    bool FormCloseQuery();
    void StopSelfTimer();
    void timContactTimer();
    void RestoreSendingControls();
    void SendFailed();
    void FillChooser(const std::string& First, const std::vector<std::pair<std::string, std::string>>& Users);

    QWidget* videoHost_ = nullptr;
    // Stands in for the main window's frame bitmap while there is none.
    QImage ownBitmap_;
    bool closing_ = false;
};

// The number of self-timer countdowns running in all windows; the main window hands preview
// frames to the windows whose own countdown runs while it is above zero.
extern int SelfTimerActive;
