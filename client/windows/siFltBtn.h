#pragma once
// A flat button drawn on its parent's colour, with a caption and an optional glyph strip of
// up to four cells (normal, disabled, mouse over, pressed). It shows a raised outline while
// the mouse is over it and a sunken one while pressed; rectangular or elliptic.
#include <QColor>
#include <QImage>
#include <QWidget>

#include <functional>

enum TGlyphLayout { glGlyphLeft, glGlyphRight, glGlyphTop, glGlyphBottom };
enum TButtonOrientation { boHorizontal, boVertical };

class TsiFlatBtn : public QWidget {
    Q_OBJECT
public:
    explicit TsiFlatBtn(QWidget* parent = nullptr);

    const QImage& Glyph() const { return FGlyph; }
    // Takes the strip's cell count from its shape: width / height when that is whole and 1..4,
    // else 1. An empty glyph leaves the count as it is.
    void SetGlyph(const QImage& Value);
    int NumGlyphs() const { return FNumGlyphs; }
    // Kept within 1..4.
    void SetNumGlyphs(int Value);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& Value);
    bool DrawFrame() const { return FDrawFrame; }
    void SetDrawFrame(bool Value);
    QColor FrameColor() const { return FFrameColor; }
    void SetFrameColor(const QColor& Value);
    TGlyphLayout GlyphLayout() const { return FGlyphLayout; }
    void SetGlyphLayout(TGlyphLayout Value);
    TButtonOrientation ButtonOrientation() const { return FButtonOrientation; }
    void SetButtonOrientation(TButtonOrientation Value);
    QColor A3DTopCl() const { return FA3DTopCl; }
    void SetA3DTopCl(const QColor& Value);
    QColor A3DBotCl() const { return FA3DBotCl; }
    void SetA3DBotCl(const QColor& Value);
    bool Elliptic() const { return FElliptic; }
    void SetElliptic(bool Value);

    std::function<void(TsiFlatBtn* Sender)> OnClick;
    std::function<void(TsiFlatBtn* Sender)> OnDblClick;

    // Where the text went at the last paint, and with which horizontal alignment.
    QRect TextRect() const { return textRect_; }
    Qt::Alignment TextAlignment() const { return textAlign_; }
    // Where the glyph cell goes (its top-left at the last paint).
    QPoint GlyphPos() const { return glyphPos_; }

    QSize sizeHint() const override { return {75, 25}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void layOut();
    QImage chooseCell() const;
    void drawOutline(QPainter& p, const QColor& colour, const QRect& ellipticRect,
                     const QRect& plainRect) const;
    void drawText(QPainter& p, const QRect& rect);
    void updateShortcut();

    QImage FGlyph;
    int FNumGlyphs = 1;
    QString FCaption;
    bool FDrawFrame = false;
    QColor FFrameColor;
    TGlyphLayout FGlyphLayout = glGlyphLeft;
    TButtonOrientation FButtonOrientation = boHorizontal;
    QColor FA3DTopCl;
    QColor FA3DBotCl;
    bool FElliptic = true;

    bool FDown = false;
    bool FMouseInside = false;
    QRect textRect_;
    Qt::Alignment textAlign_ = Qt::AlignHCenter;
    QPoint glyphPos_;
    int shortcutId_ = 0;
};
