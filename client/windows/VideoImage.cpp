#include "VideoImage.h"

#include <QMouseEvent>
#include <QPainter>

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
        canvas_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        canvas_.fill(Qt::black);
    }
    return canvas_;
}

void TVideoImage::Draw(const QImage& Bitmap) {
    QPainter painter(&canvas());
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
    event->accept();
}
