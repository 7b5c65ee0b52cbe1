#pragma once
// The emoticon pictures drawn for this program: one strip of 3 rows of 10 pictures of 16 x 16
// pixels, in the order of the codes the client types for them.
#include <QImage>
#include <QString>

#include <vector>

class QUrl;

namespace richtext {

inline constexpr int EmoticonSize = 16;
inline constexpr int EmoticonColumns = 10;
inline constexpr int EmoticonRows = 3;
inline constexpr int EmoticonCount = EmoticonColumns * EmoticonRows;

// The strip's internal picture name, which our documents answer.
inline constexpr char EmoticonStripName[] = "qrc:/richtext/emoticons.png";

// A code typed for an emoticon and the strip's tile that shows it.
struct EmoticonCode {
    QString code;
    int tile = 0;
};
using EmoticonCodes = std::vector<EmoticonCode>;

QImage EmoticonStrip();

// The internal name under which a document answers a tile, and the tile's picture.
QUrl EmoticonTileName(int Tile);
QImage EmoticonTile(int Tile);

} // namespace richtext
