/*
 * Lays out, shapes and shows the balloon. Arrange sizes the three labels, derives the window size
 * from them, and then uses tipOf and outlineOf to find the arrow tip and the box-and-arrow outline
 * for placement 0..3. In placements 0 and 1 the arrow points down from under the box; in 2 and 3
 * it points up from above it. In 0 and 2 the arrow sits near the right edge, and in 1 and 3 near
 * the left. The window is moved so the tip lands on the anchor and masked to the outline, which
 * paintEvent then strokes. Popup shows the balloon and arms the single-shot Timer that closes it.
 * Clicks on the window or on any label close it too.
 */
#include "Balloon.h"

#include "MessageIcons.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QRegion>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int ArrowWidth = 20;
constexpr int ArrowRoom = 20; // the arrow's height, kept free above or below the box
constexpr int ArrowInset = 20;
constexpr qreal CornerSize = 7;

// The rounded box and its arrow for placement p in a window of w x h.
QPainterPath outlineOf(int p, int w, int h) {
    QPainterPath box;
    // For placements 2 and 3 the box starts 22 pixels down, leaving the arrow above it.
    const bool below = p >= 2;
    // Above the arrow, the box ends at h - 18 while the arrow starts at h - 20, so the two overlap
    // by 2 pixels and unite into one piece.
    const QRectF body = below ? QRectF(0, 22, w, h - 22) : QRectF(0, 0, w, h - 18);
    box.addRoundedRect(body, CornerSize / 2, CornerSize / 2);
    QPolygonF arrow;
    switch (p) {
    case 0:
        // For example, with w = 200 and h = 100 the points are (160, 80), (180, 100) and (180,
        // 80): a right triangle whose point is (180, 100).
        arrow << QPointF(w - ArrowWidth - ArrowInset, h - 20) << QPointF(w - ArrowInset, h)
              << QPointF(w - ArrowInset, h - 20);
        break;
    case 1:
        arrow << QPointF(ArrowInset, h - 20) << QPointF(ArrowInset, h)
              << QPointF(ArrowWidth + ArrowInset, h - 20);
        break;
    case 2:
        arrow << QPointF(w - ArrowInset, 2) << QPointF(w - ArrowInset, 22)
              << QPointF(w - ArrowInset - ArrowWidth, 22);
        break;
    default:
        arrow << QPointF(ArrowInset, 2) << QPointF(ArrowInset, 22) << QPointF(ArrowWidth + ArrowInset, 22);
        break;
    }
    // Repeating the first point closes the polygon.
    arrow << arrow.first();
    QPainterPath tip;
    tip.addPolygon(arrow);
    // The union gives one outline, so the mask and the painted border run around box and arrow
    // together.
    return box.united(tip);
}

// Each tip is the pointed vertex of the arrow that outlineOf draws for the same placement.
QPoint tipOf(int p, int w, int h) {
    switch (p) {
    case 0:
        return {w - ArrowInset, h};
    case 1:
        return {ArrowInset, h};
    case 2:
        return {w - ArrowInset, 2};
    default:
        return {ArrowInset, 2};
    }
}

} // namespace

TBalloon::TBalloon(QWidget* owner)
    : QWidget(owner,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName("TBalloon");
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    QPalette pal = palette();
    // It uses the platform's tooltip colours.
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::ToolTipText));
    setPalette(pal);
    QFont f = font();
    f.setFamily("Tahoma");
    setFont(f);

    imgIcon = new QLabel(this);
    imgIcon->setObjectName("imgIcon");
    imgIcon->move(10, 10);
    lblTitle = new QLabel(this);
    lblTitle->setObjectName("lblTitle");
    lblTitle->setTextFormat(Qt::PlainText);
    QFont bold = f;
    bold.setBold(true);
    lblTitle->setFont(bold);
    lblText = new QLabel(this);
    lblText->setObjectName("lblText");
    lblText->setTextFormat(Qt::PlainText);
    // The labels cover most of the balloon, so their clicks are caught here to close it too.
    for (QLabel* part : {imgIcon, lblTitle, lblText})
        part->installEventFilter(this);

    Timer = new QTimer(this);
    Timer->setObjectName("Timer");
    Timer->setSingleShot(true);
    // The interval is set only in Popup.
    connect(Timer, &QTimer::timeout, this, &QWidget::close);
}

QPixmap TBalloon::IconOf(int Type) {
    constexpr int IconSize = 16;
    switch (Type) {
    case blnError:
        return MessageIcons::Draw(MessageIcons::Error, IconSize);
    case blnWarning:
        return MessageIcons::Draw(MessageIcons::Warning, IconSize);
    // Any type other than error or warning, including unknown values, gets the information icon.
    default:
        return MessageIcons::Draw(MessageIcons::Information, IconSize);
    }
}

void TBalloon::Arrange(int P, const QString& Title, const QString& Text, int Type, const QPoint& Anchor) {
    // In placements 2 and 3 every part moves down by the arrow's 20 pixels.
    const int below = P >= 2 ? ArrowRoom : 0;
    imgIcon->setPixmap(IconOf(Type));
    imgIcon->adjustSize();
    imgIcon->move(10, 10 + below);
    lblTitle->setText(Title);
    lblTitle->adjustSize();
    // The title starts at x 34, to the right of the 16-pixel icon at x 10.
    lblTitle->move(34, 12 + below);
    lblText->setText(Text);
    lblText->adjustSize();
    lblText->move(10, lblTitle->y() + lblTitle->height() + 8);

    // The bottom margin is 10 pixels, or 30 when the arrow hangs below (20 for the arrow plus 10).
    // For example, text at y 40 that is 30 high gives h = 80 in placement 2 and h = 100 in
    // placement 0.
    const int h = lblText->y() + lblText->height() + (P >= 2 ? 10 : 30);
    // The width is the rightmost label edge plus a 10-pixel margin; the icon lies left of the
    // title and does not widen it.
    const int w = std::max(lblTitle->geometry().right() + 1, lblText->geometry().right() + 1) + 10;
    tip_ = tipOf(P, w, h);
    setFixedSize(w, h);
    // For example, tip (180, 100) and anchor (500, 300) put the window's corner at (320, 200).
    move(Anchor - tip_);
    outline_ = outlineOf(P, w, h);
    // The outline is flattened to a polygon and rounded to integer points for the window mask.
    setMask(QRegion(outline_.toFillPolygon().toPolygon()));
}

void TBalloon::Popup(int Duration, int BlendMs) {
    if (BlendMs > 0) {
        setWindowOpacity(0.0);
        // The animation is a child of the balloon and frees itself once it stops.
        auto* blend = new QPropertyAnimation(this, "windowOpacity", this);
        blend->setDuration(BlendMs);
        blend->setStartValue(0.0);
        blend->setEndValue(1.0);
        // Opacity was set to 0 just before, so the first frame shown is fully transparent.
        show();
        blend->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        show();
    }
    raise();
    update();
    // A zero interval never fires: the balloon waits for a click or a close.
    Timer->setInterval(Duration);
    // A negative Duration is treated like 0: the timer does not start.
    if (Duration > 0)
        Timer->start();
}

void TBalloon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A 2-pixel pen on the shape's edge: the mask keeps its inner pixel.
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::NoBrush);
    // The brush is off, so only the border is painted over the palette's background.
    p.drawPath(outline_);
}

void TBalloon::mousePressEvent(QMouseEvent*) {
    close();
}

bool TBalloon::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        close();
        // The press is consumed so the label does not handle it; every other event passes through.
        return true;
    }
    return false;
}

void TBalloon::changeEvent(QEvent* event) {
    // A balloon is never minimised: it comes straight back.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        QTimer::singleShot(0, this, [this] { setWindowState(windowState() & ~Qt::WindowMinimized); });
    if (event->type() == QEvent::ActivationChange)
        raise();
    QWidget::changeEvent(event);
}
