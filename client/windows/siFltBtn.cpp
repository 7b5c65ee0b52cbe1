/*
 * The button repaints on every property change and works out its layout afresh on each paint.
 * layOut places the text and glyph from the size, orientation and glyph layout. chooseCell picks
 * the strip cell for the current state. paintEvent draws off-screen on the parent's window colour
 * and copies the result to the screen. Mouse events track FMouseInside and FDown, which choose
 * between a flat, raised or sunken outline. The caption's mnemonic grabs a shortcut that clicks
 * the button like a release inside it.
 */
#include "siFltBtn.h"

#include <QEnterEvent>

#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>
#include <algorithm>

namespace {

constexpr int MaxGlyphs = 4;
// Cell n sits at x = n times the cell width within the strip.
enum GlyphCell { CellNormal = 0, CellDisabled = 1, CellHot = 2, CellDown = 3 };

} // namespace

TsiFlatBtn::TsiFlatBtn(QWidget* parent) : QWidget(parent) {
    resize(75, 25);
    setMouseTracking(true);
    FFrameColor = palette().color(QPalette::Dark);
    FA3DTopCl = palette().color(QPalette::Light);
    FA3DBotCl = palette().color(QPalette::Dark);
}

void TsiFlatBtn::SetGlyph(const QImage& Value) {
    FGlyph = Value;
    // A null glyph has height 0, so the count is left as it was.
    if (FGlyph.height() > 0) {
        const int w = FGlyph.width(), h = FGlyph.height();
        // For example, 64 x 16 gives 4 cells and 48 x 16 gives 3. 50 x 16 is not whole and 96 x 16
        // gives 6, so both give 1.
        const int cells = w % h == 0 ? w / h : 0;
        // A strip narrower than one cell counts as one cell.
        FNumGlyphs = cells >= 1 && cells <= MaxGlyphs ? cells : 1;
    }
    update();
}

void TsiFlatBtn::SetNumGlyphs(int Value) {
    FNumGlyphs = std::clamp(Value, 1, MaxGlyphs);
    update();
}

void TsiFlatBtn::SetCaption(const QString& Value) {
    FCaption = Value;
    updateShortcut();
    update();
}

void TsiFlatBtn::SetDrawFrame(bool Value) {
    FDrawFrame = Value;
    update();
}

void TsiFlatBtn::SetFrameColor(const QColor& Value) {
    FFrameColor = Value;
    update();
}

void TsiFlatBtn::SetGlyphLayout(TGlyphLayout Value) {
    FGlyphLayout = Value;
    update();
}

void TsiFlatBtn::SetButtonOrientation(TButtonOrientation Value) {
    FButtonOrientation = Value;
    update();
}

void TsiFlatBtn::SetA3DTopCl(const QColor& Value) {
    FA3DTopCl = Value;
    update();
}

void TsiFlatBtn::SetA3DBotCl(const QColor& Value) {
    FA3DBotCl = Value;
    update();
}

void TsiFlatBtn::SetElliptic(bool Value) {
    FElliptic = Value;
    update();
}

void TsiFlatBtn::updateShortcut() {
    // The old grab is released first so a changed caption does not leave its previous mnemonic
    // active. With the caption "&Save" the mnemonic is Alt+S.
    if (shortcutId_)
        releaseShortcut(shortcutId_);
    shortcutId_ = 0;
    const QKeySequence mnemonic = QKeySequence::mnemonic(FCaption);
    if (!mnemonic.isEmpty())
        shortcutId_ = grabShortcut(mnemonic);
}

QImage TsiFlatBtn::chooseCell() const {
    if (FGlyph.isNull())
        return {};
    // A one-cell strip is drawn whole in every state, disabled included.
    if (FNumGlyphs == 1)
        return FGlyph;
    const int w = FGlyph.width() / FNumGlyphs;
    // With a 64-wide strip of 4 cells, w is 16, and cell(CellDown) copies x 48 to 63.
    const auto cell = [&](int n) { return FGlyph.copy(n * w, 0, w, FGlyph.height()); };
    if (!isEnabled())
        return cell(CellDisabled);
    // Only a 4-cell strip has a pressed cell, and the hot cell needs at least 3 cells. With fewer,
    // the null image means no glyph is drawn in that state.
    if (FMouseInside && FDown)
        return FNumGlyphs == MaxGlyphs ? cell(CellDown) : QImage();
    if (FMouseInside)
        return FNumGlyphs >= 3 ? cell(CellHot) : QImage();
    return cell(CellNormal);
}

void TsiFlatBtn::layOut() {
    const int W = width(), H = height();
    // E is the cross extent: the height of a horizontal button, the width of a vertical one. It
    // sets the text inset and the corner radius.
    const int E = FButtonOrientation == boHorizontal ? H : W;
    const int gw = FNumGlyphs > 0 && !FGlyph.isNull() ? FGlyph.width() / FNumGlyphs : 0;
    const int gh = FGlyph.height();
    const bool glyph = !FGlyph.isNull();
    const int textWidth = fontMetrics().horizontalAdvance(QString(FCaption).remove('&'));
    textAlign_ = Qt::AlignHCenter;
    glyphPos_ = {};
    switch (FGlyphLayout) {
    case glGlyphLeft:
        // For a 75 x 25 button with a 16-wide cell, the text runs from x 11 and the glyph sits at
        // x 9. Text wider than 48 is left-aligned from x 27.
        textRect_ = QRect(QPoint(E / 4 + 5, 0), QPoint(W - 1, H - 1));
        glyphPos_.setX(W / 8);
        if (glyph) {
            if (textWidth > W - gw - glyphPos_.x() - 2) {
                textAlign_ = Qt::AlignLeft;
                textRect_ = QRect(QPoint(gw + W / 8 + 2, 0), QPoint(W - 1, H - 1));
            }
            glyphPos_.setY(H / 2 - gh / 2);
        }
        break;
    case glGlyphRight:
        // At 75 x 25 the glyph goes to x 57 and the text rect ends at 62. Text wider than 55 is
        // right-aligned, ending at 54, clear of the glyph.
        glyphPos_.setX(W - W / 4);
        textRect_ = QRect(QPoint(0, 0), QPoint(E / 4 + glyphPos_.x() - 1, H - 1));
        if (glyph) {
            glyphPos_.setY(H / 2 - gh / 2);
            if (textWidth > glyphPos_.x() - 2) {
                textAlign_ = Qt::AlignRight;
                textRect_ = QRect(QPoint(0, 0), QPoint(glyphPos_.x() - 3, H - 1));
            }
        }
        break;
    case glGlyphTop:
    case glGlyphBottom:
        textRect_ = rect();
        if (glyph)
            glyphPos_ = {W / 2 - gw / 2, FGlyphLayout == glGlyphTop ? H / 8 : H - H / 4};
        break;
    }
}

void TsiFlatBtn::drawOutline(QPainter& p, const QColor& colour, const QRect& ellipticRect,
                             const QRect& plainRect) const {
    const int E = FButtonOrientation == boHorizontal ? height() : width();
    p.setPen(colour);
    p.setBrush(Qt::NoBrush);
    // Rectangles in window-system terms: Right and Bottom lie just past the outline.
    const QRect r = FElliptic ? ellipticRect : plainRect;
    // A 1-pixel pen on drawRect covers width + 1 pixels. Trimming one keeps the outline inside: on
    // a 75 x 25 button it strokes x 0 to 74 and y 0 to 24.
    const QRect outline(r.left(), r.top(), r.width() - 1, r.height() - 1);
    if (FElliptic)
        p.drawRoundedRect(outline, E / 2.0, E / 2.0);
    else
        p.drawRect(outline);
}

void TsiFlatBtn::drawText(QPainter& p, const QRect& rect) {
    const int flags = Qt::TextSingleLine | Qt::TextShowMnemonic | Qt::AlignVCenter | int(textAlign_);
    // Disabled text is embossed: a light copy, then a dark copy one pixel up and to the left.
    if (!isEnabled()) {
        p.setPen(palette().color(QPalette::Light));
        p.drawText(rect, flags, FCaption);
        p.setPen(palette().color(QPalette::Dark));
        p.drawText(rect.translated(-1, -1), flags, FCaption);
        return;
    }
    p.setPen(palette().color(QPalette::ButtonText));
    p.drawText(rect, flags, FCaption);
}

void TsiFlatBtn::paintEvent(QPaintEvent*) {
    // Drawing into a pixmap and copying it once keeps the partly drawn button off the screen. The
    // fill uses the parent's colour so the button looks flat on it, or its own window colour when
    // it has no parent.
    QPixmap buffer(size());
    layOut();
    const QImage cell = chooseCell();
    const QColor parentColour = parentWidget() ? parentWidget()->palette().color(QPalette::Window)
                                               : palette().color(QPalette::Window);
    buffer.fill(parentColour);
    QPainter p(&buffer);
    p.setFont(font());
    const int L = 0, T = 0, R = width(), B = height();
    // rc turns window-system rectangles, whose right and bottom lie just past the edge, into
    // QRect's inclusive corners.
    const auto rc = [](int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r - 1, b - 1)); };
    // A disabled button always paints as normal, whatever the mouse flags hold.
    const bool normal = (!FDown && !FMouseInside) || !isEnabled();
    QPoint glyphAt = glyphPos_;
    if (normal) {
        drawText(p, textRect_);
        if (FDrawFrame)
            drawOutline(p, FFrameColor, rc(L, T, R, B), rc(L + 2, T, R, B));
    } else {
        // When the mouse is over the button, a light outer and dark inner outline look raised.
        // When pressed, the colours swap to look sunken, and the text and glyph shift by 2, 2.
        const QColor outer = FDown ? FA3DBotCl : FA3DTopCl;
        const QColor inner = FDown ? FA3DTopCl : FA3DBotCl;
        drawText(p, FDown ? textRect_.translated(2, 2) : textRect_);
        drawOutline(p, outer, rc(L, T, R, B), rc(L + 1, T, R, B));
        drawOutline(p, inner, rc(L + 1, T + 1, R, B), rc(L + 2, T + 1, R, B));
        drawOutline(p, palette().color(QPalette::Button), rc(L + 1, T + 1, R - 1, B - 1),
                    rc(L + 2, T + 1, R - 1, B - 1));
        if (FDown)
            glyphAt += QPoint(2, 2);
    }
    if (!cell.isNull())
        p.drawImage(glyphAt, cell);
    p.end();
    QPainter screen(this);
    screen.drawPixmap(0, 0, buffer);
}

void TsiFlatBtn::enterEvent(QEnterEvent* event) {
    // Entering clears FDown, so a press that left the button and came back shows raised, not
    // sunken.
    if (isEnabled()) {
        FMouseInside = true;
        FDown = false;
        update();
    }
    QWidget::enterEvent(event);
}

void TsiFlatBtn::leaveEvent(QEvent* event) {
    if (isEnabled()) {
        FMouseInside = false;
        FDown = false;
        update();
    }
    QWidget::leaveEvent(event);
}

void TsiFlatBtn::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        FDown = true;
        FMouseInside = true;
        update();
    }
    QWidget::mousePressEvent(event);
}

void TsiFlatBtn::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    const bool wasDown = FDown;
    FDown = false;
    const QPoint at = event->position().toPoint();
    // A click needs the press on this button and the release within the button's bounds. update
    // runs before OnClick, so a handler that changes the button still gets a repaint.
    const bool inside = at.x() >= 0 && at.x() <= width() && at.y() >= 0 && at.y() <= height();
    if (inside && FMouseInside)
        update();
    if (wasDown && inside && OnClick)
        OnClick(this);
}

void TsiFlatBtn::mouseDoubleClickEvent(QMouseEvent* event) {
    if (OnDblClick)
        OnDblClick(this);
    QWidget::mouseDoubleClickEvent(event);
}

bool TsiFlatBtn::event(QEvent* event) {
    // Only this button's own mnemonic is consumed. It returns true even when disabled, so the
    // shortcut never passes on.
    if (event->type() == QEvent::Shortcut &&
        static_cast<QShortcutEvent*>(event)->shortcutId() == shortcutId_) {
        if (isEnabled() && OnClick)
            OnClick(this);
        return true;
    }
    return QWidget::event(event);
}
