/*
 * Loads the emoticon strip from resources once, on first use, and cuts 16 x 16 tiles out of it by
 * number.
 */
#include "Emoticons.h"

#include <QUrl>

namespace richtext {

QImage EmoticonStrip() {
    return QImage(QStringLiteral(":/richtext/emoticons.png"));
}

QUrl EmoticonTileName(int Tile) {
    return QUrl(QStringLiteral("qrc:/richtext/emoticon/%1").arg(Tile));
}

QImage EmoticonTile(int Tile) {
    static const QImage strip = EmoticonStrip();
    // For tile 13: column 3, row 1, so the copy starts at x 48, y 16.
    const int column = Tile % EmoticonColumns;
    const int row = Tile / EmoticonColumns;
    return strip.copy(column * EmoticonSize, row * EmoticonSize, EmoticonSize, EmoticonSize);
}

} // namespace richtext
