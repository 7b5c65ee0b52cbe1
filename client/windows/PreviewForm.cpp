/*
 * Shows the self view. The constructor builds the placeholder label, the picture, the details
 * strip and a hidden black native panel, applies the last saved size, and centres the placeholder.
 * The destructor saves the outer size and the position. ShowFrame fits the window to each frame
 * and draws it through the window manager's frame bitmap. Pause and Resume swap buttons, pause or
 * resume every channel and switch the status bar's camera item. Each size is applied with
 * setFixedSize, and resizeEvent re-aligns the strip after every change.
 */
#include "PreviewForm.h"

#include "DialogService.h"
#include "KAV2Settings.h"
#include "KAV2StatusBar.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "KAVIOglobal.h"
#include "KAVMainForm.h"
#include "KWFormUtils.h"
#include "KWIni.h"
#include "VideoFrame.h"
#include "VideoImage.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QToolButton>

#include <algorithm>

namespace {

// With the 29-pixel strip, the design client leaves a 162 x 107 picture area.
constexpr QSize DesignClient(162, 136);
constexpr int DetailsHeight = 29;
// The least picture area above the details strip.
constexpr QSize LeastShown(160, 120);
// The picture's place-holder before the first frame, and the label above it.
constexpr QSize DesignPicture(32, 24);
constexpr QSize MessageSize(150, 13);
constexpr int MessageAbovePicture = 16;
constexpr int ButtonSide = 22;
// Skins pad tool buttons for captions; the strip's small picture buttons keep a thin edge.
constexpr const char* StripButtonStyle = "padding: 2px;";

constexpr const char* VideoSection = "Video";
constexpr const char* LastWidthKey = "LastPreviewW";
constexpr const char* LastHeightKey = "LastPreviewH";
constexpr const char* PositionName = "SelfView";
constexpr const char* CameraIcon = "CAMERA";

enum class Glyph { Pause, Play, Camera };

// The strip's buttons draw their own small pictures: no icon theme is needed.
QIcon glyphIcon(Glyph Kind, const QColor& Colour) {
    // Each glyph fills a 16 x 16 transparent pixmap in one colour, with no pen so the shapes have
    // no outline.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Colour);
    switch (Kind) {
    case Glyph::Pause:
        painter.drawRect(QRectF(3, 2, 3.5, 12));
        painter.drawRect(QRectF(9.5, 2, 3.5, 12));
        break;
    case Glyph::Play:
        painter.drawPolygon(QPolygonF({QPointF(4, 2), QPointF(14, 8), QPointF(4, 14)}));
        break;
    case Glyph::Camera:
        painter.drawRoundedRect(QRectF(1, 4, 10, 8), 1.5, 1.5);
        painter.drawPolygon(QPolygonF({QPointF(11, 8), QPointF(15, 4.5), QPointF(15, 11.5)}));
        break;
    }
    return QIcon(pixmap);
}

QString sizeText(const QSize& s) {
    // For example, 320 x 240 gives "320x240".
    return QString("%1x%2").arg(s.width()).arg(s.height());
}

void setCameraIcon(bool On) {
    // Nothing happens without a main window or its status bar.
    if (TfrmKAV2Main* main = TfrmKAV2Main::Current(); main && main->sbMain)
        main->sbMain->SetItemState(CameraIcon, On);
}

} // namespace

TfrmPreview::TfrmPreview(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName("frmPreview");
    // A fixed border: the window takes the frame's size, and a size the user gave it would only
    // snap back at the next frame. Every size is set as a fixed one.
    setFixedSize(DesignClient);

    // The label stays until the first drawable frame, when ShowFrame hides it.
    lblMessage = new QLabel("Incoming Video...", this);
    lblMessage->setObjectName("lblMessage");
    lblMessage->setAlignment(Qt::AlignCenter);
    lblMessage->resize(MessageSize);

    imgVideo = new TVideoImage(this);
    imgVideo->setObjectName("imgVideo");
    imgVideo->SetStretch(true);
    // The picture stays transparent until the first frame, when ShowFrame makes it opaque.
    imgVideo->SetTransparent(true);
    imgVideo->resize(DesignPicture);

    pnlDetails = new QFrame(this);
    pnlDetails->setObjectName("pnlDetails");
    lblSize = new QLabel("Size", pnlDetails);
    lblSize->setObjectName("lblSize");
    btnPauseVideo = new QToolButton(pnlDetails);
    btnPauseVideo->setObjectName("btnPauseVideo");
    btnPauseVideo->setToolTip("Pause Video");
    // The glyph colour is read once, from the palette the window has at construction.
    const QColor glyphColour = palette().color(QPalette::ButtonText);
    btnPauseVideo->setIcon(glyphIcon(Glyph::Pause, glyphColour));
    btnResumeVideo = new QToolButton(pnlDetails);
    btnResumeVideo->setObjectName("btnResumeVideo");
    btnResumeVideo->setToolTip("Resume Video");
    btnResumeVideo->setIcon(glyphIcon(Glyph::Play, glyphColour));
    // Pause and Resume share one place and only one of them is visible; ShowFrame treats a visible
    // Resume as paused.
    btnResumeVideo->hide();

    pumCamera = new QMenu(this);
    pumCamera->setObjectName("pumCamera");
    CameraSource1 = pumCamera->addAction("Camera &Source (Brightness, etc)...");
    CameraSource1->setObjectName("CameraSource1");
    CameraFormat1 = pumCamera->addAction("Camera Size && &Format...");
    CameraFormat1->setObjectName("CameraFormat1");
    spSkinMenuButton1 = new QToolButton(pnlDetails);
    spSkinMenuButton1->setObjectName("spSkinMenuButton1");
    spSkinMenuButton1->setToolTip("Camera Settings");
    spSkinMenuButton1->setIcon(glyphIcon(Glyph::Camera, glyphColour));
    spSkinMenuButton1->setMenu(pumCamera);
    // InstantPopup opens the menu on any click; the button has no action of its own.
    spSkinMenuButton1->setPopupMode(QToolButton::InstantPopup);

    pnlManufacturer = new QFrame(this);
    pnlManufacturer->setObjectName("pnlManufacturer");
    pnlManufacturer->setFrameShape(QFrame::NoFrame);
    pnlManufacturer->setAutoFillBackground(true);
    QPalette black = pnlManufacturer->palette();
    black.setColor(QPalette::Window, Qt::black);
    pnlManufacturer->setPalette(black);
    // The driver is handed this panel's own window.
    pnlManufacturer->setAttribute(Qt::WA_NativeWindow);
    // This keeps the panel's parents, the form included, from being made native as well.
    pnlManufacturer->setAttribute(Qt::WA_DontCreateNativeAncestors);
    // Raised above the other children, the panel covers the picture and the strip when shown.
    pnlManufacturer->raise();
    pnlManufacturer->hide();

    for (QToolButton* button : {btnPauseVideo, btnResumeVideo, spSkinMenuButton1})
        button->setStyleSheet(StripButtonStyle);

    connect(btnPauseVideo, &QToolButton::clicked, this, [this] { btnPauseVideoClick(); });
    connect(btnResumeVideo, &QToolButton::clicked, this, [this] { btnResumeVideoClick(); });
    connect(CameraSource1, &QAction::triggered, this, [this] { CameraSource1Click(); });
    connect(CameraFormat1, &QAction::triggered, this, [this] { CameraFormat1Click(); });

    UserIdNum = -1;
    lblSize->clear();
    // The saved size is applied first, so alignControls lays out the strip for the final client
    // size.
    applyLastSize();
    alignControls();

    const QSize client = size();
    // Example at the design size: pictureTop is (136 - 29) / 2 = 53, the picture goes to x 65, and
    // the label to (6, 37).
    const int pictureTop = (client.height() - DetailsHeight) / 2;
    imgVideo->move((client.width() - imgVideo->width()) / 2, pictureTop);
    lblMessage->move((client.width() - lblMessage->width()) / 2, pictureTop - MessageAbovePicture);
}

TfrmPreview::~TfrmPreview() {
    if (!Settings)
        return;
    // frameGeometry includes the border, so the outer size is stored; applyLastSize subtracts the
    // border again.
    const QSize outer = frameGeometry().size();
    KWIni::WriteInteger(Settings->IniFile, VideoSection, LastWidthKey, outer.width());
    KWIni::WriteInteger(Settings->IniFile, VideoSection, LastHeightKey, outer.height());
    KWFormUtils::SaveFormPositionAs(this, PositionName);
}

void TfrmPreview::applyLastSize() {
    if (!Settings)
        return;
    const int width = KWIni::ReadInteger(Settings->IniFile, VideoSection, LastWidthKey, 0);
    const int height = KWIni::ReadInteger(Settings->IniFile, VideoSection, LastHeightKey, 0);
    // 0 is the read default, so a missing key keeps the design size.
    if (width == 0 || height == 0)
        return;
    // A size smaller than the design or larger than the screen is a stale or damaged entry.
    // The frame is not there before the first show; the main window's has the same border.
    const QWidget* framed = TfrmKAV2Main::Current();
    if (!framed || !framed->isVisible())
        framed = this;
    // The border is the frame size minus the client size, taken from the main window while it is
    // visible.
    const QSize border = framed->frameGeometry().size() - framed->size();
    const QSize design = DesignClient + border;
    const KWFormUtils::Rect area = KWFormUtils::GetWorkArea();
    // The work area is measured in long long, so the subtraction cannot overflow int.
    const long long areaWidth = static_cast<long long>(area.Right) - area.Left;
    const long long areaHeight = static_cast<long long>(area.Bottom) - area.Top;
    if (width < design.width() || height < design.height() || width > areaWidth || height > areaHeight)
        return;
    // The stored outer size minus the border gives the client size.
    setFixedSize(QSize(width, height) - border);
}

void TfrmPreview::resizeEvent(QResizeEvent* event) {
    alignControls();
    QWidget::resizeEvent(event);
}

void TfrmPreview::alignControls() {
    const QSize client = size();
    pnlDetails->setGeometry(0, client.height() - DetailsHeight, client.width(), DetailsHeight);
    // The manufacturer panel covers the whole client area, strip included.
    pnlManufacturer->setGeometry(0, 0, client.width(), client.height());
    // At width 162: buttonTop is 3, menuWidth 34, the menu button's x is 126, buttonLeft is 102
    // and lblSize is 94 wide.
    const int buttonTop = (DetailsHeight - ButtonSide) / 2;
    const int menuWidth = ButtonSide + 12; // the icon and the menu's arrow
    spSkinMenuButton1->setGeometry(client.width() - menuWidth - 2, buttonTop, menuWidth, ButtonSide);
    const int buttonLeft = spSkinMenuButton1->x() - ButtonSide - 2;
    btnPauseVideo->setGeometry(buttonLeft, buttonTop, ButtonSide, ButtonSide);
    btnResumeVideo->setGeometry(buttonLeft, buttonTop, ButtonSide, ButtonSide);
    // On a very narrow window the width is clamped to 0 rather than going negative.
    lblSize->setGeometry(4, 0, std::max(0, buttonLeft - 8), DetailsHeight);
}

void TfrmPreview::SetTitle(const std::string& Text) {
    // When both ids are 0 the caption is "Preview" whatever Text is; Text is still stored.
    setWindowTitle(UserIdNum == 0 && ChanId == 0 ? QString("Preview") : QString::fromStdString(Text));
    FTitle = Text;
}

void TfrmPreview::SetShowDetails(bool Value) {
    FShowDetails = Value;
    pnlDetails->setVisible(Value);
}

void TfrmPreview::SetPaused(bool Value) {
    // The handlers called below also swap the buttons, pause or resume the channels and update the
    // camera icon.
    FPaused = Value;
    if (Value)
        btnPauseVideoClick();
    else
        btnResumeVideoClick();
}

void TfrmPreview::btnPauseVideoClick() {
    FPaused = true;
    lblSize->setText("Video Paused");
    // Focus follows the swap, so keyboard focus is not lost when the focused button hides.
    const bool hadFocus = btnPauseVideo->hasFocus();
    btnResumeVideo->show();
    btnPauseVideo->hide();
    if (hadFocus)
        btnResumeVideo->setFocus();
    if (ConMan)
        ConMan->PauseAllChannels(true);
    setCameraIcon(false);
}

void TfrmPreview::btnResumeVideoClick() {
    FPaused = false;
    const bool hadFocus = btnResumeVideo->hasFocus();
    btnPauseVideo->show();
    btnResumeVideo->hide();
    if (hadFocus)
        btnPauseVideo->setFocus();
    if (ConMan)
        ConMan->PauseAllChannels(false);
    setCameraIcon(true);
    // The "Video Paused" text is replaced by the picture's current size.
    showSizeOf(imgVideo->size());
}

void TfrmPreview::showSizeOf(const QSize& Size) {
    lblSize->setText(sizeText(Size));
}

void TfrmPreview::setClientSize(const QSize& Size) {
    // Calling setFixedSize only on a change avoids re-fixing the same size with every frame.
    if (size() != Size)
        setFixedSize(Size);
}

void TfrmPreview::ShowFrame(const void* Pixels, int Width, int Height, int BytesPerPixel) {
    // Frames are dropped while paused (Resume visible) and when the pixel parameters fail the
    // drawable check.
    if (!btnResumeVideo->isHidden() || !VideoFrame::IsDrawable(Pixels, Width, Height, BytesPerPixel))
        return;
    // The window manager chooses the bitmap, and ownBitmap_ is passed to it; a failed load leaves
    // the picture as it was.
    QImage& bitmap = KAVIOWinMan::SharedFrameBitmap(ownBitmap_);
    if (!KAVIOWinMan::LoadFrameBitmap(bitmap, Pixels, Width, Height, BytesPerPixel))
        return;

    // On the first drawable frame the label goes, the picture turns opaque and moves to the
    // origin.
    if (!lblMessage->isHidden()) {
        lblMessage->hide();
        imgVideo->Clear();
        imgVideo->SetTransparent(false);
        imgVideo->move(0, 0);
    }

    const QSize frame(Width, Height);
    // The picture area is at least 160 x 120. A 128 x 96 frame gives a 160 x 149 client with the
    // 29-pixel strip, and the picture is placed at (16, 12).
    const QSize shown = frame.expandedTo(LeastShown);
    setClientSize(shown + QSize(0, pnlDetails->height()));
    // Only a change of width means a new capture size (the frame size rarely changes at all).
    if (imgVideo->width() != Width) {
        imgVideo->Clear();
        imgVideo->resize(frame);
        showSizeOf(frame);
        imgVideo->move((shown.width() - Width) / 2, (shown.height() - Height) / 2);
    }
    imgVideo->Draw(bitmap);
}

void TfrmPreview::CameraSource1Click() {
    // The flag is cleared first, so a refused or failed attempt leaves it false.
    SourceDialogPending = false;
    TfrmKAV2Main* main = TfrmKAV2Main::Current();
    // The source cannot change while any private chat or a conference is running.
    if ((main && !main->FPrivateChats.empty()) || (ConMan && ConMan->ConferenceMode)) {
        KAVIOglobal::SkinMessageBox("",
                                    "You can't change the camera source during a call.\n"
                                    "(The Driver is busy capturing)",
                                    vcl::mbOK, KAVIOglobal::mtWarning, this);
        return;
    }
    if (!main)
        return;
    // The main window's result records whether capture was stopped for the dialog.
    SourceDialogPending = main->StopCaptureForSourceDialog(this);
}

void TfrmPreview::CameraFormat1Click() {
    if (ConMan)
        ConMan->ShowVfwFormatDialog();
}

void TfrmPreview::showEvent(QShowEvent* event) {
    // Only the first show sets the title.
    if (!FShownOnce) {
        FShownOnce = true;
        SetTitle("Preview");
    }
    QWidget::showEvent(event);
}

void TfrmPreview::closeEvent(QCloseEvent* event) {
    // The close is ignored, so the window survives; the main window hides it via
    // ShowSelfView(false), or it hides itself when there is no main window.
    event->ignore();
    if (TfrmKAV2Main* main = TfrmKAV2Main::Current())
        main->ShowSelfView(false);
    else
        hide();
}
