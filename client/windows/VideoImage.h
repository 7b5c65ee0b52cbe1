#pragma once
// The picture control of the video windows (imgVideo): a canvas that frames are drawn onto,
// shown at its own size or, with Stretch, scaled to the control. The canvas takes the
// control's size when it is first drawn on after a Clear and keeps it until the next Clear.
#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>

class TVideoImage : public QWidget {
    Q_OBJECT
public:
    explicit TVideoImage(QWidget* parent = nullptr);

    bool Stretch() const { return stretch_; }
    void SetStretch(bool Value);
    // A transparent picture shows nothing of its own.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool Value);

    // Empties the picture.
    void Clear();
    // Draws Bitmap onto the canvas with its top-left corner at (0, 0), unscaled.
    void Draw(const QImage& Bitmap);
    // Draws Bitmap onto the canvas scaled into Target.
    void StretchDraw(const QRect& Target, const QImage& Bitmap);
    // What the control shows; null after a Clear until the next drawing.
    const QImage& Picture() const { return canvas_; }

    std::function<void()> OnDblClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QImage& canvas();

    QImage canvas_;
    bool stretch_ = false;
    bool transparent_ = false;
};
