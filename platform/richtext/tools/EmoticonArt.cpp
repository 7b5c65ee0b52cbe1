// Draws the emoticon strip: 3 rows of 10 pictures of 16 x 16 pixels, in the order of the codes
// the client types for them. Run by the build; writes the PNG named on the command line.
// Shapes only (no fonts), so it needs no running application.
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace {

// Each picture gets a 16 by 16 cell, so the strip is 160 by 48 pixels.
constexpr int Cell = 16;
constexpr int Columns = 10;
constexpr int Rows = 3;

// The shared palette: Ink for outlines and features, Face for the default head, and the others for
// hearts, tongues, tears and marks.
const QColor Ink(40, 30, 10);
const QColor Face(255, 214, 40);
const QColor Red(210, 30, 30);
const QColor Pink(240, 90, 140);
const QColor Blue(60, 140, 230);

// The head's circle is offset by half a pixel, so its 1-pixel outline covers 0 to 16 exactly.
// Later drawing changes the pen and brush itself.
void face(QPainter& p, const QColor& fill = Face) {
    p.setPen(QPen(Ink, 1));
    p.setBrush(fill);
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
}

// Two ovals drawn without a pen. They leave the brush set to Ink.
void dotEyes(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Ink);
    p.drawEllipse(QRectF(4.5, 4.5, 2, 2.5));
    p.drawEllipse(QRectF(9.5, 4.5, 2, 2.5));
}

void line(QPainter& p, qreal x1, qreal y1, qreal x2, qreal y2, const QColor& c = Ink, qreal w = 1.2) {
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

// An arc across the lower face; Bend above zero smiles, below zero frowns.
void mouth(QPainter& p, qreal bend, qreal y = 10.5) {
    // The control point is at y + bend, so the curve's middle reaches y + bend / 2. For example,
    // bend 3 at the default y 10.5 bottoms out at 12, and bend -3 at y 12 peaks at 10.5.
    QPainterPath path(QPointF(4.5, y));
    path.quadTo(QPointF(8, y + bend), QPointF(11.5, y));
    p.setPen(QPen(Ink, 1.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// A wide open smile showing the teeth, its top edge at y.
void grin(QPainter& p, qreal y) {
    // A closed shape filled white: a flat top from x 4 to 12 at y, then two curves down to (8, 14)
    // and back. A top at 9 gives a grin 5 pixels deep, and a top at 10 one 4 pixels deep.
    QPainterPath path(QPointF(4, y));
    path.lineTo(12, y);
    path.quadTo(12, 14, 8, 14);
    path.quadTo(4, 14, 4, y);
    p.setPen(QPen(Ink, 1));
    p.setBrush(Qt::white);
    p.drawPath(path);
}

void heart(QPainter& p, const QColor& c) {
    // Two cubic lobes run from the tip at (8, 14) and meet at the notch at (8, 5). The outline
    // uses the fill colour darkened.
    QPainterPath path(QPointF(8, 14));
    path.cubicTo(QPointF(0, 8), QPointF(2, 1), QPointF(8, 5));
    path.cubicTo(QPointF(14, 1), QPointF(16, 8), QPointF(8, 14));
    p.setPen(QPen(c.darker(150), 1));
    p.setBrush(c);
    p.drawPath(path);
}

void thumb(QPainter& p, bool up) {
    p.save();
    // For the down thumb, the cell is turned half a turn about its centre: (x, y) lands at (16 -
    // x, 16 - y), so the same shapes fit the cell upside down.
    if (!up) {
        p.translate(16, 16);
        p.rotate(180);
    }
    p.setPen(QPen(Ink, 1));
    p.setBrush(Blue);
    // The cuff stands at the left, the fist beside it, and three thin lines across the fist's
    // right part mark the fingers.
    p.drawRect(QRectF(1.5, 8.5, 2.5, 6));
    p.setBrush(QColor(240, 190, 140));
    p.drawRoundedRect(QRectF(4, 7.5, 10, 7), 2, 2);
    // The thumb stands on the wrist's side of the fist; the fingers are curled to the other.
    p.drawRoundedRect(QRectF(4, 1.5, 3.5, 7.5), 1.5, 1.5);
    for (qreal y : {9.8, 11.6, 13.2})
        line(p, 9.5, y, 13.5, y, Ink, 0.7);
    p.restore();
}

void question(QPainter& p, const QColor& c, qreal scale = 1.0) {
    // The hook is built at full size. The translate, scale, translate sequence scales it about the
    // cell's centre (8, 8), so a scale of 0.55 shrinks it toward the middle.
    QPainterPath path(QPointF(5, 5));
    path.cubicTo(QPointF(5, 1), QPointF(11, 1), QPointF(11, 5));
    path.cubicTo(QPointF(11, 8), QPointF(8, 7.5), QPointF(8, 10.5));
    p.save();
    p.translate(8, 8);
    p.scale(scale, scale);
    p.translate(-8, -8);
    p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(7, 12, 2.2, 2.2));
    p.restore();
}

// Letters of a tiny stroke font, in a box 4 wide and 7 high at x: a stem and round bowls.
void bowl(QPainterPath& path, qreal x, qreal top, qreal bottom, qreal width) {
    // round is how far the corner reaches sideways. The bowl runs flat from the stem to width -
    // 1.4, curves to the right side at mid-height, and comes back to the stem at bottom.
    const qreal round = 1.4;
    path.moveTo(x, top);
    path.lineTo(x + width - round, top);
    path.quadTo(x + width, top, x + width, (top + bottom) / 2);
    path.quadTo(x + width, bottom, x + width - round, bottom);
    path.lineTo(x, bottom);
}

void letterB(QPainter& p, qreal x) {
    // The stem is 7 high, from 4.5 to 11.5. The upper bowl (3.6) is a little narrower than the
    // lower one (4).
    QPainterPath path(QPointF(x, 4.5));
    path.lineTo(x, 11.5);
    bowl(path, x, 4.5, 8, 3.6);
    bowl(path, x, 8, 11.5, 4);
    p.drawPath(path);
}

void letterR(QPainter& p, qreal x) {
    QPainterPath path(QPointF(x, 4.5));
    path.lineTo(x, 11.5);
    bowl(path, x, 4.5, 8, 3.8);
    // The leg starts 1.8 right of the stem where the bowl closes and runs to the box's lower
    // right.
    path.moveTo(x + 1.8, 8);
    path.lineTo(x + 4, 11.5);
    p.drawPath(path);
}

using Drawing = std::function<void(QPainter&)>;

// One drawing per cell, in strip order: entry i lands at column i % Columns and row i / Columns.
// The comment above each entry is its code.
const Drawing Pictures[Columns * Rows] = {
    // ":-)"
    [](QPainter& p) { face(p), dotEyes(p), mouth(p, 3); },
    // ":-("
    [](QPainter& p) { face(p), dotEyes(p), mouth(p, -3, 12); },
    // ":-o"
    [](QPainter& p) {
        // The comma operator simply runs the helpers in order.
        face(p), dotEyes(p);
        p.setPen(QPen(Ink, 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(6.5, 9.5, 3, 3));
    },
    // ":-D"
    [](QPainter& p) { face(p), dotEyes(p), grin(p, 9); },
    // ":-P"
    [](QPainter& p) {
        face(p), dotEyes(p);
        // A closed mouth line, with the pink tongue hanging below it from y 10.
        line(p, 4.5, 10, 11.5, 10);
        p.setPen(QPen(Ink, 0.8));
        p.setBrush(Pink);
        p.drawRoundedRect(QRectF(7, 10, 3.5, 3.5), 1.5, 1.5);
    },
    // ":-I"
    [](QPainter& p) { face(p), dotEyes(p), line(p, 5, 11, 11, 11); },
    // ":-S"
    [](QPainter& p) {
        face(p), dotEyes(p);
        QPainterPath path(QPointF(4.5, 11));
        path.cubicTo(QPointF(6.5, 8.5), QPointF(9.5, 13.5), QPointF(11.5, 11));
        p.setPen(QPen(Ink, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    },
    // ";-)"
    [](QPainter& p) {
        face(p);
        // The left eye is a flat stroke for the wink. The right eye is the same oval dotEyes draws
        // at 9.5.
        line(p, 4.2, 5.8, 6.8, 5.8);
        p.setPen(Qt::NoPen);
        p.setBrush(Ink);
        p.drawEllipse(QRectF(9.5, 4.5, 2, 2.5));
        mouth(p, 3);
    },
    // ":@"
    [](QPainter& p) {
        // A red-orange head, with brows slanting down toward the middle.
        face(p, QColor(240, 90, 60));
        line(p, 4, 4, 7, 6);
        line(p, 12, 4, 9, 6);
        mouth(p, -3, 12);
    },
    // ":-O"
    [](QPainter& p) {
        face(p), dotEyes(p);
        p.setPen(QPen(Ink, 1));
        p.setBrush(QColor(120, 40, 20));
        p.drawEllipse(QRectF(5.5, 8.5, 5, 5.5));
    },
    // ":-*"
    [](QPainter& p) {
        face(p), dotEyes(p);
        p.setPen(Qt::NoPen);
        p.setBrush(Red);
        p.drawEllipse(QRectF(6.5, 9.5, 3, 3));
        p.setBrush(Pink);
        p.drawEllipse(QRectF(11.5, 8, 3, 3));
    },
    // ">-@"
    [](QPainter& p) {
        face(p, QColor(200, 60, 200));
        // The horns are drawn after the head so they sit on top of its outline.
        line(p, 2.5, 2, 4, 5, Red, 1.6);
        line(p, 13.5, 2, 12, 5, Red, 1.6);
        dotEyes(p);
        mouth(p, 3);
    },
    // "8-)"
    [](QPainter& p) {
        face(p);
        p.setPen(Qt::NoPen);
        p.setBrush(Ink);
        // Two dark lenses, joined by a bridge line at y 5.
        p.drawRoundedRect(QRectF(2.5, 4, 5, 3.5), 1, 1);
        p.drawRoundedRect(QRectF(8.5, 4, 5, 3.5), 1, 1);
        line(p, 7, 5, 9, 5);
        mouth(p, 3);
    },
    // "$-D"
    [](QPainter& p) {
        face(p);
        const QColor green(20, 140, 40);
        // At x 5.5 and 10.5, each mark is a green vertical bar with an S curve over it. The grin
        // is set lower, at 10, to leave them room.
        for (qreal x : {5.5, 10.5}) {
            line(p, x, 3, x, 8, green, 0.9);
            QPainterPath s(QPointF(x + 1.3, 4.2));
            s.cubicTo(QPointF(x - 2, 3.5), QPointF(x - 2, 5.5), QPointF(x, 5.5));
            s.cubicTo(QPointF(x + 2, 5.5), QPointF(x + 2, 7.5), QPointF(x - 1.3, 6.8));
            p.setPen(QPen(green, 1));
            p.setBrush(Qt::NoBrush);
            p.drawPath(s);
        }
        grin(p, 10);
    },
    // ":-!"
    [](QPainter& p) {
        face(p), dotEyes(p);
        // The mouth line stops at 9.5 to leave room for the red mark. Its dot is a 0.2-long stroke
        // whose round caps of width 1.5 make it round.
        line(p, 4.5, 11, 9.5, 11);
        line(p, 11.5, 8.5, 11.5, 11.2, Red, 1.3);
        line(p, 11.5, 12.8, 11.5, 13, Red, 1.5);
    },
    // ":-<"
    [](QPainter& p) {
        face(p, QColor(170, 200, 240)), dotEyes(p);
        mouth(p, -4, 12.5);
    },
    // ":-\"
    [](QPainter& p) { face(p), dotEyes(p), line(p, 5, 12, 11, 10); },
    // ":'-("
    [](QPainter& p) {
        face(p), dotEyes(p);
        mouth(p, -3, 12.5);
        p.setPen(Qt::NoPen);
        p.setBrush(Blue);
        // A blue tear below the left eye.
        p.drawEllipse(QRectF(3.5, 7.5, 2, 3));
    },
    // ":-X"
    [](QPainter& p) {
        face(p), dotEyes(p);
        line(p, 6, 9, 10, 13);
        line(p, 10, 9, 6, 13);
    },
    // "(y)"
    [](QPainter& p) { thumb(p, true); },
    // "(n)"
    [](QPainter& p) { thumb(p, false); },
    // "l-)"
    [](QPainter& p) {
        face(p);
        // Closed eyes are flat strokes. The three blue lines at the top right form a Z shape.
        line(p, 4, 6, 7, 6);
        line(p, 9, 6, 12, 6);
        mouth(p, 2);
        line(p, 11, 1, 14, 1, Blue, 1);
        line(p, 14, 1, 11, 4, Blue, 1);
        line(p, 11, 4, 14, 4, Blue, 1);
    },
    // "(l)"
    [](QPainter& p) { heart(p, Red); },
    // "(u)"
    [](QPainter& p) {
        heart(p, QColor(150, 40, 60));
        // A white zigzag runs from the heart's notch at (8, 5) down to its tip at (8, 14).
        p.setPen(QPen(Qt::white, 1.2));
        p.setBrush(Qt::NoBrush);
        QPainterPath crack(QPointF(8, 5));
        crack.lineTo(6.5, 8);
        crack.lineTo(9, 10);
        crack.lineTo(8, 14);
        p.drawPath(crack);
    },
    // ":-?"
    [](QPainter& p) {
        face(p), dotEyes(p);
        line(p, 5, 11, 10, 11);
        p.save();
        // The mark is moved 5 right and scaled 0.55 about its own centre, so it sits at the face's
        // right side.
        p.translate(5, 0);
        question(p, Blue, 0.55);
        p.restore();
    },
    // "BRB"
    [](QPainter& p) {
        // A pale label box. The three letters start at x 1.8, 6.2 and 10.8, each about 4 wide.
        p.setPen(QPen(Ink, 1));
        p.setBrush(QColor(250, 250, 220));
        p.drawRoundedRect(QRectF(0.5, 2.5, 15, 11), 2, 2);
        p.setPen(QPen(Blue.darker(150), 1.1));
        p.setBrush(Qt::NoBrush);
        letterB(p, 1.8);
        letterR(p, 6.2);
        letterB(p, 10.8);
    },
    // "(~)"
    [](QPainter& p) {
        p.setPen(QPen(Ink, 1));
        p.setBrush(QColor(60, 60, 70));
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setBrush(QColor(200, 200, 210));
        p.setPen(Qt::NoPen);
        // x takes 2.5, 5.5, 8.5 and 11.5: four holes each along the top and bottom edges, with the
        // light blue frame between them.
        for (qreal x = 2.5; x < 14; x += 3) {
            p.drawRect(QRectF(x, 3.5, 1.5, 1.5));
            p.drawRect(QRectF(x, 11, 1.5, 1.5));
        }
        p.setBrush(QColor(120, 180, 240));
        p.drawRect(QRectF(3, 6, 10, 4));
    },
    // "8-O"
    [](QPainter& p) {
        face(p);
        p.setPen(QPen(Ink, 1));
        p.setBrush(Qt::white);
        // Large white eyes with small pupils, and an open brown mouth.
        p.drawEllipse(QRectF(2.5, 2.5, 5, 5));
        p.drawEllipse(QRectF(8.5, 2.5, 5, 5));
        p.setBrush(Ink);
        p.drawEllipse(QRectF(4.5, 4.5, 1.5, 1.5));
        p.drawEllipse(QRectF(10.5, 4.5, 1.5, 1.5));
        p.setBrush(QColor(120, 40, 20));
        p.drawEllipse(QRectF(6, 9.5, 4, 4.5));
    },
    // "(k)"
    [](QPainter& p) {
        p.setPen(QPen(Red.darker(150), 1));
        p.setBrush(Red);
        // Two closed shapes share the ends (1.5, 8) and (14.5, 8). The upper one dips to (8, 6) in
        // the middle, and the lower one is a bowl.
        QPainterPath upper(QPointF(1.5, 8));
        upper.cubicTo(QPointF(4, 3), QPointF(7, 4), QPointF(8, 6));
        upper.cubicTo(QPointF(9, 4), QPointF(12, 3), QPointF(14.5, 8));
        upper.closeSubpath();
        QPainterPath lower(QPointF(1.5, 8));
        lower.cubicTo(QPointF(4, 13.5), QPointF(12, 13.5), QPointF(14.5, 8));
        lower.closeSubpath();
        p.drawPath(upper);
        p.drawPath(lower);
    },
    // "(?)"
    [](QPainter& p) {
        // A pale blue disc with its outline in the mark's colour. The mark is scaled 0.8 about the
        // centre.
        p.setPen(QPen(Blue.darker(140), 1));
        p.setBrush(QColor(220, 235, 255));
        p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        question(p, Blue.darker(140), 0.8);
    },
};

} // namespace

int main(int argc, char** argv) {
    // Exits with 2 for a wrong argument count, 1 when the PNG cannot be written and 0 on success.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s out.png\n", argv[0]);
        return 2;
    }
    QImage strip(Columns * Cell, Rows * Cell, QImage::Format_ARGB32_Premultiplied);
    // The strip starts fully transparent, so the corners around round pictures stay see-through in
    // the PNG.
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < Columns * Rows; ++i) {
        // save/restore undoes the cell's translation, its clip and whatever pen or brush the
        // picture left behind, before the next cell.
        p.save();
        // For example, i 13 goes to column 3, row 1, so it is translated to (48, 16). The clip
        // keeps strokes that spill past the cell out of its neighbours.
        p.translate((i % Columns) * Cell, (i / Columns) * Cell);
        p.setClipRect(0, 0, Cell, Cell);
        Pictures[i](p);
        p.restore();
    }
    // Painting is ended before the image is saved.
    p.end();
    // The path from the command line is decoded with the local 8-bit encoding.
    if (!strip.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
