#include "VideoWindowForm.h"

#include "kavioCallMan.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPixmap>

#include <cstddef>
#include <cstring>

namespace {

constexpr int DesignClientWidth = 160;
constexpr int DesignClientHeight = 120;
// Far beyond any camera; keeps the byte count of a frame well inside size_t and int.
constexpr int MaxFrameSide = 8192;

} // namespace

TfrmVideoWindow::TfrmVideoWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("frmVideoWindow");
    setWindowTitle("Video Window");
    resize(DesignClientWidth, DesignClientHeight);

    imgVideo = new QLabel(this);
    imgVideo->setObjectName("imgVideo");
    imgVideo->setGeometry(0, 0, DesignClientWidth, DesignClientHeight);

    lblMessage = new QLabel("Incoming Video...", this);
    lblMessage->setObjectName("lblMessage");
    lblMessage->setAlignment(Qt::AlignCenter);
    lblMessage->setGeometry(0, 0, DesignClientWidth, DesignClientHeight);
}

void TfrmVideoWindow::SetTitle(const std::string& Name) {
    const QString caption = UIId == 0 && ChanId == 0 ? QString("Preview") : QString::fromStdString(Name);
    setWindowTitle(caption);
    setToolTip(caption);
    title_ = Name;
}

void TfrmVideoWindow::ShowFrame(const void* Pixels, int Width, int Height, int BytesPerPixel) {
    if (!Pixels || Width <= 0 || Height <= 0 || Width > MaxFrameSide || Height > MaxFrameSide ||
        BytesPerPixel < 3 || BytesPerPixel > 4)
        return;

    if (frame_.width() != Width || frame_.height() != Height)
        frame_ = QImage(Width, Height, QImage::Format_BGR888);
    frameWidth_ = Width;
    frameHeight_ = Height;

    if (!lblMessage->isHidden())
        lblMessage->hide();

    // Row i of the frame is picture line Height - 1 - i.
    const auto* src = static_cast<const unsigned char*>(Pixels);
    const std::size_t rowBytes = static_cast<std::size_t>(Width) * static_cast<std::size_t>(BytesPerPixel);
    for (int i = 0; i < Height; ++i) {
        const unsigned char* row = src + rowBytes * static_cast<std::size_t>(i);
        unsigned char* line = frame_.scanLine(Height - 1 - i);
        if (BytesPerPixel == 3) {
            std::memcpy(line, row, rowBytes);
        } else {
            for (int x = 0; x < Width; ++x)
                std::memcpy(line + 3 * x, row + static_cast<std::size_t>(x) * BytesPerPixel, 3);
        }
    }

    if (imgVideo->width() != Width || imgVideo->height() != Height) {
        imgVideo->setGeometry(0, 0, Width, Height);
        resize(Width, Height);
    }
    imgVideo->setPixmap(QPixmap::fromImage(frame_));
}

void TfrmVideoWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (CallMan)
        CallMan->DestroyByUIId(UIId);
}
