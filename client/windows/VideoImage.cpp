/*
 * Frames are painted onto one RGB32 canvas, which is then copied to the screen. canvas() creates
 * the canvas on first use at the control's current size, at least 1 x 1, and fills it black. Draw
 * and StretchDraw paint onto it and ask for a repaint, and paintEvent copies it out one to one or
 * scaled. Clear drops the canvas, so the next drawing rebuilds it at whatever size the control has
 * then.
 */
#include "VideoImage.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

TVideoImage::TVideoImage(QWidget* parent) : QWidget(parent) {
    // The canvas covers the control whenever it shows: nothing under it needs painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TVideoImage::SetStretch(bool Value) {
    if (stretch_ == Value)
        return;
    stretch_ = Value;
    update();
}

void TVideoImage::SetTransparent(bool Value) {
    if (transparent_ == Value)
        return;
    transparent_ = Value;
    // A transparent control stops claiming opaque painting and drops the system background, so
    // whatever lies beneath shows through while paintEvent draws nothing.
    setAttribute(Qt::WA_OpaquePaintEvent, !Value);
    setAttribute(Qt::WA_NoSystemBackground, Value);
    update();
}

void TVideoImage::Clear() {
    canvas_ = QImage();
    update();
}

QImage& TVideoImage::canvas() {
    if (canvas_.isNull()) {
        // The 1 x 1 floor matters for a 0 x 0 control, which would otherwise get a null image and
        // have it rebuilt on every call.
        canvas_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        canvas_.fill(Qt::black);
    }
    return canvas_;
}

namespace {

// The frame bitmap's B, G, R bytes straight into the canvas's pixels: the painter's general
// path costs about twice as much per frame.
void copyBgrToRgb32(const QImage& From, QImage& To) {
    // Only the overlap is copied. A 320 x 240 frame on a 160 x 120 canvas fills the canvas with
    // its top-left quarter. A smaller frame leaves the rest of the canvas as it was.
    const int width = std::min(From.width(), To.width());
    const int height = std::min(From.height(), To.height());
    for (int y = 0; y < height; ++y) {
        const uchar* from = From.constScanLine(y);
        auto* to = reinterpret_cast<QRgb*>(To.scanLine(y));
        // BGR888 packs 3 bytes per pixel within a row, and each row is reached through its own
        // scanline, so padding at the end of a row is skipped.
        for (int x = 0; x < width; ++x, from += 3)
            to[x] = qRgb(from[2], from[1], from[0]);
    }
}

} // namespace

void TVideoImage::Draw(const QImage& Bitmap) {
    QImage& target = canvas();
    if (Bitmap.format() == QImage::Format_BGR888 && target.format() == QImage::Format_RGB32) {
        copyBgrToRgb32(Bitmap, target);
        update();
        return;
    }
    QPainter painter(&target);
    // Source mode replaces the canvas pixels instead of blending them, so an alpha channel in the
    // frame cannot mix with the previous frame.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, Bitmap);
    painter.end();
    update();
}

void TVideoImage::StretchDraw(const QRect& Target, const QImage& Bitmap) {
    QPainter painter(&canvas());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(Target, Bitmap);
    painter.end();
    update();
}

void TVideoImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (canvas_.isNull() || transparent_) {
        if (!transparent_)
            painter.fillRect(rect(), palette().window());
        return;
    }
    // When the sizes differ and stretch is off, the window colour is filled first. The control
    // paints opaquely, so nothing else clears the area the canvas does not cover.
    if (canvas_.size() == size()) {
        painter.drawImage(0, 0, canvas_);
    } else if (stretch_) {
        painter.drawImage(rect(), canvas_);
    } else {
        painter.fillRect(rect(), palette().window());
        painter.drawImage(0, 0, canvas_);
    }
}

void TVideoImage::mouseDoubleClickEvent(QMouseEvent* event) {
    if (OnDblClick)
        OnDblClick();
    // The event is accepted so the double-click does not travel on to the parent window.
    event->accept();
}
