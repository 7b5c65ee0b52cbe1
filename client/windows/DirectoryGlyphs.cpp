/*
 * Draws round single-colour badges with an optional centred letter, and builds the seven pal icons
 * from them. Each icon wraps a badge drawn at the default size through the header's Icon.
 */
#include "DirectoryGlyphs.h"

#include <QPainter>
#include <QPixmap>

namespace DirectoryGlyphs {

QImage Badge(const QColor& Colour, const QString& Letter, int Size) {
    QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Colour.darker(150));
    p.setBrush(Colour);
    p.drawEllipse(QRectF(0.5, 0.5, Size - 1.0, Size - 1.0));
    if (!Letter.isEmpty()) {
        QFont font = p.font();
        font.setPixelSize(Size * 5 / 8);
        font.setBold(true);
        p.setFont(font);
        // The letter's colour follows the fill's lightness. Grey (150, 150, 150) has lightness
        // 150, which is not above 150, so its "-" is white; at 16 pixels the font is 16 * 5 / 8 =
        // 10 pixels.
        p.setPen(Colour.lightness() > 150 ? Qt::black : Qt::white);
        p.drawText(QRect(0, 0, Size, Size), Qt::AlignCenter, Letter);
    }
    return image;
}

std::vector<QIcon> PalImages() {
    return {Icon(QColor(40, 160, 60), {}),  Icon(QColor(40, 110, 220), "+"), Icon(QColor(150, 150, 150), "-"),
            Icon(QColor(90, 180, 40), "I"), Icon(QColor(240, 200, 40), "A"), Icon(QColor(40, 140, 230), "M"),
            Icon(QColor(130, 40, 160), "Y")};
}

} // namespace DirectoryGlyphs
