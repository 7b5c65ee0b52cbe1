#pragma once
// The directory window's small pictures: round badges of one colour with a letter, for the
// pal images, the network buttons' on and off looks and the tool buttons.
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

#include <vector>

namespace DirectoryGlyphs {

inline constexpr int Size = 16;

QImage Badge(const QColor& Colour, const QString& Letter, int Size = DirectoryGlyphs::Size);
inline QIcon Icon(const QColor& Colour, const QString& Letter) {
    return QIcon(QPixmap::fromImage(Badge(Colour, Letter)));
}

// The pal images by index: normal, always visible, never visible, then ICQ, AIM, MSN, Yahoo.
std::vector<QIcon> PalImages();

} // namespace DirectoryGlyphs
