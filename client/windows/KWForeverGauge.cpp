/*
 * Implements a busy gauge. Start builds two gradient block images, one for each direction, from
 * the current size and colours. It then places the block left of the bar and starts a 75 ms timer.
 * On each Tick, the frame is redrawn into FBuffer, the block is drawn at FPosition, the side
 * borders are repainted over any overflow, the position moves on and a repaint is requested;
 * paintEvent copies FBuffer to the screen. The frame is drawn pixel by pixel with line and lineTo,
 * which share the pen point pen_, and the corners outside the rounded frame are flood-filled with
 * the parent's window colour.
 */
#include "KWForeverGauge.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "HSVLibrary.h"

namespace {

// The timer interval, about 13 ticks per second.
constexpr int TickMs = 75;
// How far the block moves per tick; Start copies this value into FStep.
constexpr int StepPixels = 10;
constexpr int MinHeight = 7; // the frame takes 3 pixels each side; the block needs one row
const QColor CornerColour1(0x6B, 0x8A, 0xA5);
const QColor CornerColour2(0x21, 0x55, 0x88);

// std::nearbyint uses the current rounding mode, which by default rounds to the nearest value with
// ties going to the even one: 50.5 becomes 50 and 51.5 becomes 52.
int roundEven(double value) {
    return static_cast<int>(std::nearbyint(value));
}

} // namespace

TKWForeverGauge::TKWForeverGauge(QWidget* parent) : QWidget(parent) {
    // The starting size matches sizeHint.
    resize(100, 17);
    FTimer = new QTimer(this);
    FTimer->setObjectName("FTimer");
    FTimer->setInterval(TickMs);
    connect(FTimer, &QTimer::timeout, this, &TKWForeverGauge::Tick);
}

void TKWForeverGauge::SetColorSteps(int Value) {
    // Clamped to at least 1 so that Start never divides by zero when it computes band and step.
    FColorSteps = Value < 1 ? 1 : Value;
}

bool TKWForeverGauge::Running() const {
    return FTimer->isActive();
}

bool TKWForeverGauge::hasBlock() const {
    return !FBlockRight.isNull();
}

void TKWForeverGauge::Start() {
    // The block is half the bar's width; a 100-pixel bar gives a 50-pixel block.
    FBlockWidth = roundEven(width() * 0.5);
    // Width of each colour stripe. For example, 50 / 20 = 2.5 rounds to 2, so the 20 stripes cover
    // 40 of the 50 columns. The remaining columns keep the plain ColorGauge fill: columns 40–49 of
    // the right image and 0–9 of the left image.
    const int band = roundEven(static_cast<double>(FBlockWidth) / FColorSteps);
    // Block height is the bar height minus three frame pixels on each side; a height of 17 gives
    // 11.
    const int k = height() - 6;
    // Clearing both images first makes hasBlock false when the bar is too small, so Tick then
    // draws the frame only.
    FBlockRight = QImage();
    FBlockLeft = QImage();
    // Too small for a block: the bar shows its frame only.
    if (height() >= MinHeight && FBlockWidth > 0) {
        FBlockRight = QImage(FBlockWidth, k, QImage::Format_RGB32);
        FBlockLeft = QImage(FBlockWidth, k, QImage::Format_RGB32);
        int h = 0, s = 0, v = 0;
        // Packs the colour as 0xRRGGBB for the conversion to hue, saturation and value.
        HSVLibrary::RGBtoHSV((uint32_t(ColorGauge.red()) << 16) | (uint32_t(ColorGauge.green()) << 8) |
                                 uint32_t(ColorGauge.blue()),
                             h, s, v);
        // Saturation is split into equal steps, and stripe n gets (n + 1) × step. Stripe 0 sits at
        // the trailing end, so colour strengthens toward the leading edge. Integer division can
        // leave the last stripe short of s: with s = 255 and 20 steps, step is 12 and the last
        // stripe gets 240.
        const int step = s / FColorSteps;
        FBlockRight.fill(ColorGauge);
        FBlockLeft.fill(ColorGauge);
        QPainter right(&FBlockRight);
        QPainter left(&FBlockLeft);
        for (int n = 0; n < FColorSteps; ++n) {
            uint8_t r = 0, g = 0, b = 0;
            HSVLibrary::HSVtoRGB(h, (n + 1) * step, v, r, g, b);
            const QColor colour(r, g, b);
            // A QRect built from two points includes both corners, so the -1 keeps neighbouring
            // stripes from overlapping.
            right.fillRect(QRect(QPoint(n * band, 0), QPoint((n + 1) * band - 1, k - 1)), colour);
            left.fillRect(
                QRect(QPoint(FBlockWidth - (n + 1) * band, 0), QPoint(FBlockWidth - n * band - 1, k - 1)),
                colour);
        }
        // Ends both painters before the direct pixel writes below, so every stripe is already in
        // the images.
        right.end();
        left.end();
        // The leading corners are rounded.
        FBlockRight.setPixelColor(FBlockWidth - 1, 0, ColorBackground);
        // These pixels take the background colour, which is the same colour as the bar's inside.
        FBlockRight.setPixelColor(FBlockWidth - 1, k - 1, ColorBackground);
        FBlockLeft.setPixelColor(0, 0, ColorBackground);
        FBlockLeft.setPixelColor(0, k - 1, ColorBackground);
    }
    // The block starts entirely off the left edge and slides in from there.
    FPosition = -FBlockWidth;
    FMovingRight = true;
    FStep = StepPixels;
    // Calling Start again while running rebuilds both images and restarts the timer and the slide.
    FTimer->start();
}

void TKWForeverGauge::Stop() {
    // With the timer stopped, the repaint requested here goes through drawFrame in paintEvent and
    // shows the bar without its block.
    FTimer->stop();
    update();
}

void TKWForeverGauge::line(int x0, int y0, int x1, int y1, const QColor& colour) {
    pen_ = {x0, y0};
    lineTo(x1, y1, colour);
}

// A line never includes its end point; the pen stays there for the next one.
void TKWForeverGauge::lineTo(int x1, int y1, const QColor& colour) {
    // Steps along the longer axis, truncating toward zero. For example, from (0, 1) to (2, -1):
    // steps is 2, the pixels drawn are (0, 1) and (1, 0), and the end point (2, -1) is left
    // unpainted. Points outside the buffer are skipped, so coordinates such as -1 or W only serve
    // as pen positions.
    const int dx = x1 - pen_.x(), dy = y1 - pen_.y();
    // A zero-length line gives steps 0 and draws nothing.
    const int steps = std::max(std::abs(dx), std::abs(dy));
    for (int i = 0; i < steps; ++i) {
        const int x = pen_.x() + dx * i / steps, y = pen_.y() + dy * i / steps;
        if (FBuffer.valid(x, y))
            FBuffer.setPixelColor(x, y, colour);
    }
    pen_ = {x1, y1};
}

// A four-way fill using an explicit stack instead of recursion. It recolours the connected region
// that has the start pixel's colour.
void TKWForeverGauge::floodFill(int x, int y, QRgb with) {
    if (!FBuffer.valid(x, y))
        return;
    const QRgb target = FBuffer.pixel(x, y);
    // Required: if the new colour equalled the target, filled pixels would still match and the
    // stack would never empty.
    if (target == with)
        return;
    std::vector<QPoint> todo{{x, y}};
    while (!todo.empty()) {
        const QPoint p = todo.back();
        todo.pop_back();
        if (!FBuffer.valid(p) || FBuffer.pixel(p) != target)
            continue;
        FBuffer.setPixel(p, with);
        todo.insert(todo.end(),
                    {{p.x() + 1, p.y()}, {p.x() - 1, p.y()}, {p.x(), p.y() + 1}, {p.x(), p.y() - 1}});
    }
}

void TKWForeverGauge::drawFrame() {
    const int W = width(), H = height();
    // Reallocates only when the widget's size has changed; otherwise it keeps reusing the same
    // buffer.
    if (FBuffer.size() != size())
        FBuffer = QImage(size(), QImage::Format_RGB32);
    FBuffer.fill(ColorBackground);
    // Draws the frame clockwise from the top-left, with two diagonal strokes per corner and
    // ColorBorder edges. Each lineTo continues from where the previous edge ended: after line(3,
    // 0, W-3, 0), lineTo(W, 3) paints (W-3, 0), (W-2, 1) and (W-1, 2).
    line(0, 1, 2, -1, CornerColour1);
    line(0, 2, 3, -1, CornerColour2);
    line(3, 0, W - 3, 0, ColorBorder);
    lineTo(W, 3, CornerColour2);
    line(W - 2, 0, W, 2, CornerColour1);
    line(W - 1, 3, W - 1, H - 3, ColorBorder);
    lineTo(W - 4, H, CornerColour2);
    line(W - 1, H - 2, W - 3, H, CornerColour1);
    line(W - 4, H - 1, 2, H - 1, ColorBorder);
    lineTo(-1, H - 4, CornerColour2);
    line(1, H - 1, -1, H - 3, CornerColour1);
    line(0, H - 4, 0, 2, ColorBorder);
    // Gives the pixels outside the rounded corners the window colour so the bar blends into its
    // parent. Each corner's fill is bounded by the diagonal strokes drawn above.
    const QRgb parent = palette().color(QPalette::Window).rgb();
    floodFill(0, 0, parent);
    floodFill(W - 1, 0, parent);
    floodFill(W - 1, H - 1, parent);
    floodFill(0, H - 1, parent);
}

// The block is drawn without clipping, so it can cover the side frame. This redraws the left and
// right borders and the two background columns just inside each one, so the block seems to vanish
// at the frame.
void TKWForeverGauge::clipBlock() {
    const int W = width(), H = height();
    line(0, H - 4, 0, 2, ColorBorder);
    line(1, H - 4, 1, 2, ColorBackground);
    line(2, H - 4, 2, 2, ColorBackground);
    line(W - 1, 3, W - 1, H - 3, ColorBorder);
    line(W - 2, 3, W - 2, H - 3, ColorBackground);
    line(W - 3, 3, W - 3, H - 3, ColorBackground);
}

void TKWForeverGauge::Tick() {
    // The turning limit; a 100-pixel-wide bar gives 96.
    const int R = width() - 4;
    drawFrame();
    if (hasBlock()) {
        QPainter p(&FBuffer);
        // Drawn at y = 3, inside the three-pixel frame. The image is chosen so that the block's
        // stronger end and rounded corners lead in the direction of travel.
        p.drawImage(FPosition, 3, FMovingRight ? FBlockRight : FBlockLeft);
        p.end();
        clipBlock();
    }
    if (FMovingRight) {
        FPosition += FStep;
        // Traced with width 100 and block 50: moving right, the position goes -50, -40, …, 40. The
        // tick reaching 50 (50 + 50 > 96) sets it to 93 and turns. Moving left, the block enters
        // from the right edge at 93, 83, …, 3. The tick reaching -7 sends it back to -50, moving
        // right.
        if (FPosition + FBlockWidth > R) {
            FPosition = R - 3;
            FMovingRight = false;
        }
    } else {
        FPosition -= FStep;
        if (FPosition < 3) {
            FPosition = -FBlockWidth;
            FMovingRight = true;
        }
    }
    // Schedules paintEvent, which copies the finished buffer to the screen in one step.
    update();
}

void TKWForeverGauge::paintEvent(QPaintEvent*) {
    // Stopped, the bar is empty; running, the last tick's picture stands.
    if (!Running() || FBuffer.size() != size())
        drawFrame();
    // After a resize while running, the frame was redrawn without the block, which comes back on
    // the next tick.
    QPainter p(this);
    p.drawImage(0, 0, FBuffer);
}
