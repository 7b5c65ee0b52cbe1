#pragma once
// The self view (frmPreview): the user's own camera while the capture preview runs, with a
// details strip under it (the frame size, Pause/Resume, the camera menu). The main window
// creates the one instance, shows and hides it (TfrmKAV2Main::ShowSelfView) and hands it every
// preview frame; frames are drawn through the main window's shared frame bitmap.
#include <QImage>
#include <QWidget>

#include <string>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QToolButton;
class TVideoImage;

class TfrmPreview : public QWidget {
    Q_OBJECT
public:
    // Takes the size last saved in kavio.ini ([Video] LastPreviewW/H) when it lies between
    // the design size and the work area.
    explicit TfrmPreview(QWidget* parent = nullptr);
    // Saves the size and the position ("SelfView").
    ~TfrmPreview() override;

    // Caption "Preview" while both ids are 0, else Text; Text is kept as the title.
    void SetTitle(const std::string& Text);
    const std::string& Title() const { return FTitle; }
    void SetShowDetails(bool Value);
    bool ShowDetails() const { return FShowDetails; }
    // As the Pause (true) or Resume (false) button.
    void SetPaused(bool Value);
    bool Paused() const { return FPaused; }

    // Draws one frame (rows of B,G,R(,X) bytes, the first row the bottom line); the window
    // fits itself to the frame, at least 160 x 120 above the details strip. Ignored while
    // paused; a frame that cannot be drawn changes nothing.
    void ShowFrame(const void* Pixels, int Width, int Height, int BytesPerPixel);

    void btnPauseVideoClick();
    void btnResumeVideoClick();
    void CameraSource1Click();
    void CameraFormat1Click();

    // Set when Camera Source stopped the capture for the driver's source dialog; the main
    // window clears it when it shows the dialog.
    bool SourceDialogPending = false;
    // The own user id number (-1 at creation) and channel; the main window sets both to 0.
    int UserIdNum = -1;
    int ChanId = 0;

    QLabel* lblMessage;
    TVideoImage* imgVideo;
    QFrame* pnlDetails;
    QLabel* lblSize;
    QToolButton* btnPauseVideo;
    QToolButton* btnResumeVideo;
    QToolButton* spSkinMenuButton1;
    QMenu* pumCamera;
    QAction* CameraSource1;
    QAction* CameraFormat1;
    // The capture driver's own preview draws into this native child while its source dialog
    // is shown.
    QFrame* pnlManufacturer;

protected:
    void showEvent(QShowEvent* event) override;
    // The self view is never closed by the user: it is hidden and the capture preview stops.
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setClientSize(const QSize& Size);
    void applyLastSize();
    // The details strip along the bottom, the manufacturer panel over the whole client area.
    void alignControls();
    void showSizeOf(const QSize& Size);

    QImage ownBitmap_; // only while there is no main window and its shared bitmap
    bool FShowDetails = false;
    bool FPaused = false;
    bool FShownOnce = false;
    std::string FTitle;
};
