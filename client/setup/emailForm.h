#pragma once
// The picture e-mail window (frmEmail, "Send E-mail Message"): one picture from the own camera,
// taken when the window first activates or after a five-second self-timer, a typed message,
// recipients from the address book and attached images, sent as one HTML mail by the window's
// own mail component. Several may be open at once; the main window routes the frames of each
// window's one-frame recording here, and live frames while its self-timer runs.
#include <QImage>
#include <QWidget>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QToolButton;
class TKWForeverGauge;
class TKWHTMLMail;
class TVideoImage;

class TfrmEmail : public QWidget {
    Q_OBJECT
public:
    explicit TfrmEmail(QWidget* parent = nullptr);
    ~TfrmEmail() override;

    // The settings' local chat font on the message.
    void ApplyFont();
    // A frame of the own camera (rows of B,G,R(,X) bytes, the first the bottom line): drawn at
    // its own size. The frame of the one-frame recording ends that recording; live frames
    // while the self-timer runs are only drawn.
    void CaptureFrame(int UIId, const void* Pixels, int Width, int Height, int BytesPerPixel);
    bool SelfTimerRunning() const;

    // The recording of the one-frame picture, -1 when none.
    int CompID = -1;
    // The ui id the engine gave the recording; frames of it come here. -1 when none.
    int CaptureUIId = -1;
    int SelfTimerCount = 5;
    std::vector<std::string> Attachments;

    // The handlers of the buttons, the pop-up and the timer.
    void btnrecaptureClick();
    void btnSelfTimerClick();
    void SelfTimerTimer();
    void btnSendClick();
    void btnCancelClick();
    void btnToClick();
    void btnSettingsClick();
    // Rebuilds the attachments pop-up: one remove item for each attachment.
    void BuildAttachmentsMenu();
    void miAddRemoveFileClick(QAction* Item);
    // The message as it will be sent: empty until the user has typed into it.
    std::string MessageText() const;

    TKWHTMLMail* Mail = nullptr;

    QLineEdit* txtTo = nullptr;
    QLineEdit* txtCC = nullptr;
    QLineEdit* edSubject = nullptr;
    QPushButton* btnTo = nullptr;
    QPushButton* btnFiles = nullptr;
    QPushButton* btnSettings = nullptr;
    QToolButton* btnHelp = nullptr;
    TVideoImage* imgVideo = nullptr;
    QPlainTextEdit* memoMessage = nullptr;
    QPlainTextEdit* memoStatus = nullptr;
    QLabel* statStatus = nullptr;
    QPushButton* btnRecapture = nullptr;
    QPushButton* btnSelfTimer = nullptr;
    QPushButton* btnSend = nullptr;
    QPushButton* btnCancel = nullptr;
    TKWForeverGauge* KWForeverGauge1 = nullptr;
    QLabel* imgLogo = nullptr;
    QMenu* pumAttachments = nullptr;
    QAction* miAddRemoveFile = nullptr;
    QAction* miRemoveAll = nullptr;
    QAction* miSeparator = nullptr;
    QTimer* SelfTimer = nullptr;

    // The logo sent in every mail: our own.
    static QImage LogoPicture();
    // The address the mail's footer links to.
    static constexpr const char* WebAddress = "https://www.kavio.com/";

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildControls();
    void WireMail();
    void FormActivate();
    void EndCapture();
    void ShowPicture(const QImage& Picture);
    void StopSelfTimer();
    void SetPictureButtons(bool Enabled);
    void StatusLine(const std::string& Text);
    void SendDone(bool Sent, bool Cancelled);
    bool Sending() const;

    bool FActivatedOnce = false;
    bool FMessageTyped = false;
    bool FSendingCancelled = false;
    bool FSendError = false;
    bool FPreviewWasOn = false;
    bool FPreviewOnBeforeTimer = false;
    bool FFolderChosen = false;
    int FRecordingNumber = -1;
};
