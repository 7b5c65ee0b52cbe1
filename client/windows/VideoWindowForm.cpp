/*
 * The window lays an "Incoming Video..." label over a transparent picture control, both at the 160
 * x 120 design size. The first drawable frame hides the label and makes the picture opaque. Each
 * frame is loaded into the window manager's shared bitmap. It is then either stretched into the
 * tile (conference mode without actual size) or drawn unscaled in a window sized to the frame. The
 * window keeps the frame's size for FrameWidth and FrameHeight.
 */
#include "VideoWindowForm.h"

#include "FormControls.h"
#include "Hint.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "VideoFrame.h"
#include "VideoImage.h"
#include "kavioCallMan.h"

#include <QCloseEvent>
#include <QLabel>

namespace {

// The design client area, and the tile a frame is stretched into in conference mode.
constexpr QSize DesignClient(160, 120);

} // namespace

TfrmVideoWindow::TfrmVideoWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("frmVideoWindow");
    setWindowTitle("Video Window");
    resize(DesignClient);

    imgVideo = new TVideoImage(this);
    imgVideo->setObjectName("imgVideo");
    imgVideo->setGeometry(QRect(QPoint(0, 0), DesignClient));
    imgVideo->SetStretch(true);
    imgVideo->SetTransparent(true);
    imgVideo->OnDblClick = [this] { imgVideoDblClick(); };

    lblMessage = new QLabel("Incoming Video...", this);
    lblMessage->setObjectName("lblMessage");
    lblMessage->setAlignment(Qt::AlignCenter);
    lblMessage->setGeometry(QRect(QPoint(0, 0), DesignClient));
    FormControls::FollowSkin(this, [this] { SkinChanged(); });
}

void TfrmVideoWindow::SetTitle(const std::string& Name) {
    // Both ids 0 give the caption "Preview", but title_ still stores Name as passed.
    const QString caption = UIId == 0 && ChanId == 0 ? QString("Preview") : QString::fromStdString(Name);
    setWindowTitle(caption);
    setToolTip(vcl::HintMarkup(caption));
    title_ = Name;
}

void TfrmVideoWindow::setClientSize(const QSize& Size) {
    // Resizing only on a change keeps a stream of same-sized frames from resizing the window on
    // every frame.
    if (size() != Size)
        resize(Size);
}

void TfrmVideoWindow::ShowFrame(const void* Pixels, int Width, int Height, int BytesPerPixel) {
    if (!VideoFrame::IsDrawable(Pixels, Width, Height, BytesPerPixel))
        return;
    // The bitmap comes from the manager, which is handed ownBitmap_. A failed load drops the frame
    // before any size or state is touched.
    QImage& bitmap = KAVIOWinMan::SharedFrameBitmap(ownBitmap_);
    if (!KAVIOWinMan::LoadFrameBitmap(bitmap, Pixels, Width, Height, BytesPerPixel))
        return;
    frameWidth_ = Width;
    frameHeight_ = Height;

    // Only the first drawn frame finds the label showing. Clearing makes the canvas get rebuilt at
    // the picture's new size, and turning transparency off lets paintEvent show it.
    if (!lblMessage->isHidden()) {
        lblMessage->hide();
        imgVideo->Clear();
        imgVideo->SetTransparent(false);
        imgVideo->move(0, 0);
    }

    const bool tile = ConMan && ConMan->ConferenceMode && !actualSize_;
    if (tile) {
        // Clear comes before the resize because the canvas keeps its size until a Clear. Without
        // it the next StretchDraw would land on a canvas of the old size.
        if (imgVideo->size() != DesignClient) {
            imgVideo->Clear();
            imgVideo->resize(DesignClient);
        }
        setClientSize(DesignClient);
        imgVideo->StretchDraw(QRect(QPoint(0, 0), DesignClient), bitmap);
        return;
    }
    setClientSize(QSize(Width, Height));
    // Only a change of width means a new stream size (the frame size rarely changes at all).
    if (imgVideo->width() != Width) {
        imgVideo->Clear();
        imgVideo->resize(Width, Height);
    }
    imgVideo->Draw(bitmap);
}

void TfrmVideoWindow::imgVideoDblClick() {
    actualSize_ = !actualSize_;
    // Leaving actual size drops the canvas, so the picture shows the window colour until the next
    // frame redraws it.
    if (!actualSize_)
        imgVideo->Clear();
}

void TfrmVideoWindow::SkinChanged() {
    // The label is visible only before the first frame, so a skin change after that leaves the
    // frame-driven size alone.
    if (!lblMessage->isHidden())
        setClientSize(DesignClient);
}

void TfrmVideoWindow::showEvent(QShowEvent* event) {
    // shownOnce_ limits the preview title and the design size to the first show, so a window shown
    // again keeps its size.
    if (!shownOnce_) {
        shownOnce_ = true;
        if (UIId == 0 && ChanId == 0)
            SetTitle("Preview");
        setClientSize(DesignClient);
    }
    QWidget::showEvent(event);
}

void TfrmVideoWindow::closeEvent(QCloseEvent* event) {
    // The close is ignored so the window stays open. The call manager is asked to end the stream
    // identified by UIId.
    event->ignore();
    if (CallMan)
        CallMan->DestroyByUIId(UIId);
}
