#pragma once
// The directory window's small pictures: the users list's row images by row type, the server
// tree's images (category, server, room, room with password), and round badges of one colour
// with a letter for the pal images, the network buttons' on, off and trying looks and the tool
// buttons.
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

#include <vector>

class QTreeWidgetItem;

namespace DirectoryImages {

inline constexpr int Size = 16;

// Index = row type (0 to 10).
std::vector<QIcon> UserImages();
// Index = tree image (0 to 4).
std::vector<QIcon> TreeImages();
// A tree node's image; -1 for a node without one.
int NodeImage(const QTreeWidgetItem* Node);
void SetNodeImage(QTreeWidgetItem* Node, int Index);

QImage Badge(const QColor& Colour, const QString& Letter, int Size = DirectoryImages::Size);
inline QIcon Icon(const QColor& Colour, const QString& Letter) {
    return QIcon(QPixmap::fromImage(Badge(Colour, Letter)));
}
// A badge of the Fill colour ringed in the Ring colour (a network that is trying to connect).
QIcon RingedIcon(const QColor& Fill, const QColor& Ring, const QString& Letter);

// The pal images by index: normal, always visible, never visible, then ICQ, AIM, MSN, Yahoo.
std::vector<QIcon> PalImages();

} // namespace DirectoryImages
