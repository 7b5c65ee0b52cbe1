/*
 * Paints each message kind's icon into a transparent square pixmap of the requested side, so the
 * icon is drawn fresh at every size rather than scaled from a bitmap. Warning is a yellow triangle
 * with a black "!". The other kinds share a filled disc with a darker outline, marked by a white
 * cross, "i" or "?".
 */
#include "MessageIcons.h"

#include <QPainter>

namespace MessageIcons {

QPixmap Draw(Kind kind, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 32-unit square.
    p.scale(size / 32.0, size / 32.0);
    QFont f;
    f.setPixelSize(22);
    f.setBold(true);
    p.setFont(f);
    const QRectF disc(1, 1, 30, 30);
    // sign outlines the disc in the edge colour, then leaves a white pen so the mark drawn after
    // it is white.
    const auto sign = [&](const QColor& fill, const QColor& edge) {
        p.setBrush(fill);
        p.setPen(edge);
        p.drawEllipse(disc);
        p.setPen(Qt::white);
    };
    switch (kind) {
    case Warning: {
        p.setBrush(QColor(250, 200, 20));
        p.setPen(QColor(140, 100, 0));
        const QPointF corners[] = {{16, 1}, {31, 30}, {1, 30}};
        p.drawPolygon(corners, 3);
        p.setPen(Qt::black);
        // The text box starts 6 units down, so the "!" sits in the wider lower part of the
        // triangle.
        p.drawText(QRectF(0, 6, 32, 26), Qt::AlignCenter, "!");
        break;
    }
    case Error:
        sign(QColor(200, 30, 30), QColor(120, 0, 0));
        // The cross needs a 4-unit white pen; the pen left by sign is thin.
        p.setPen(QPen(Qt::white, 4));
        p.drawLine(QPointF(10, 10), QPointF(22, 22));
        p.drawLine(QPointF(22, 10), QPointF(10, 22));
        break;
    case Information:
        sign(QColor(30, 90, 200), QColor(10, 40, 120));
        p.drawText(disc, Qt::AlignCenter, "i");
        break;
    case Question:
        sign(QColor(40, 140, 90), QColor(10, 70, 40));
        p.drawText(disc, Qt::AlignCenter, "?");
        break;
    }
    return pixmap;
}

} // namespace MessageIcons
