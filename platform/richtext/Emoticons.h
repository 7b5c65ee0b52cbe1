#pragma once
// The emoticon pictures drawn for this program: one strip of 3 rows of 10 pictures of 16 x 16
// pixels, in the order of the codes the client types for them.
#include <QImage>

namespace richtext {

inline constexpr int EmoticonSize = 16;
inline constexpr int EmoticonColumns = 10;
inline constexpr int EmoticonRows = 3;

// The strip's internal picture name, which our documents answer.
inline constexpr char EmoticonStripName[] = "qrc:/richtext/emoticons.png";

QImage EmoticonStrip();

} // namespace richtext
