/*
 * Paints the directory window's 16-pixel pictures with QPainter on transparent canvases: user row
 * images chosen by row type, server tree images chosen by tree index, and letter badges, plain or
 * ringed. UserImages and TreeImages build each vector in index order, so a position equals its
 * enum value. SetNodeImage stores a tree index on a node in a custom data role and sets the
 * matching icon, and NodeImage reads the index back. Badge is the base for Icon, RingedIcon and
 * the pal images.
 */
#include "DirectoryImages.h"

#include "DirectoryRow.h"

#include <QPainter>
#include <QPixmap>
#include <QTreeWidgetItem>

namespace DirectoryImages {

namespace {

// A custom role on column 0 holds the tree image index, so NodeImage can recover the index, which
// the icon alone cannot give.
constexpr int NodeImageRole = Qt::UserRole + 1;

QPixmap blank() {
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

void person(QPainter& p, const QColor& colour) {
    p.setPen(colour.darker(150));
    p.setBrush(colour);
    p.drawEllipse(QRectF(5, 1, 6, 6));
    p.drawRoundedRect(QRectF(2, 8, 12, 7), 3, 3);
}

void camera(QPainter& p) {
    p.setPen(Qt::black);
    p.setBrush(QColor(60, 60, 60));
    p.drawRect(QRectF(0.5, 9.5, 6, 4));
    p.drawPolygon(QPolygonF({QPointF(6.5, 11.5), QPointF(8.5, 10), QPointF(8.5, 13)}));
}

void audio(QPainter& p) {
    p.setPen(QPen(QColor(20, 90, 180), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(9, 8, 6, 7), -60 * 16, 120 * 16);
    p.drawLine(QPointF(11, 10), QPointF(11, 13));
}

void profile(QPainter& p) {
    p.setPen(QColor(120, 90, 20));
    p.setBrush(QColor(250, 220, 120));
    p.drawRect(QRectF(10.5, 0.5, 5, 6));
}

QIcon userImage(int type) {
    QPixmap pixmap = blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (type) {
    case drtRoom:
        p.setPen(QColor(90, 60, 20));
        p.setBrush(QColor(200, 150, 80));
        p.drawRect(QRectF(1.5, 3.5, 13, 11));
        p.setBrush(QColor(110, 70, 30));
        p.drawRect(QRectF(6.5, 8.5, 4, 6));
        break;
    case drtServer:
        p.setPen(QColor(40, 40, 40));
        p.setBrush(QColor(170, 170, 190));
        p.drawRect(QRectF(3.5, 1.5, 9, 13));
        p.drawLine(QPointF(5, 5), QPointF(11, 5));
        p.drawLine(QPointF(5, 8), QPointF(11, 8));
        break;
    case drtModerator:
        person(p, QColor(200, 60, 60));
        p.setPen(QColor(120, 90, 0));
        p.setBrush(QColor(250, 200, 0));
        p.drawPolygon(QPolygonF({QPointF(4, 0.5), QPointF(12, 0.5), QPointF(8, 4)}));
        break;
    default: {
        person(p, QColor(90, 150, 90));
        // Types 6 to 9 carry a profile plus media 0 to 3, and types 0 to 3 carry media alone.
        // Camera is bit 1 and audio bit 2, so type 9 draws a profile, a camera and audio, and type
        // 3 draws a camera and audio.
        const int media = type >= drtProfile ? type - drtProfile : type;
        if (type >= drtProfile)
            profile(p);
        if (media & drtCamera)
            camera(p);
        if (media & drtAudio)
            audio(p);
    }
    }
    return QIcon(pixmap);
}

QIcon treeImage(int index) {
    QPixmap pixmap = blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Indexes without a case, such as 1, fall to default and return the transparent blank, so
    // TreeImages still holds one icon per index.
    switch (index) {
    case stiCategory:
        p.setPen(QColor(150, 110, 20));
        p.setBrush(QColor(240, 200, 90));
        p.drawRect(QRectF(1.5, 4.5, 13, 9));
        p.drawRect(QRectF(1.5, 2.5, 5, 2));
        break;
    case stiServer:
        return userImage(drtServer);
    case stiRoom:
    case stiRoomWithPassword:
        // The room picture is copied in first; the password variant then paints a yellow square
        // over its lower right.
        p.drawPixmap(0, 0, userImage(drtRoom).pixmap(Size, Size));
        if (index == stiRoomWithPassword) {
            p.setPen(QColor(80, 80, 0));
            p.setBrush(QColor(240, 220, 40));
            p.drawRect(QRectF(9.5, 8.5, 6, 6));
        }
        break;
    default:
        break;
    }
    return QIcon(pixmap);
}

} // namespace

std::vector<QIcon> UserImages() {
    std::vector<QIcon> images;
    for (int type = 0; type < drtImageCount; ++type)
        images.push_back(userImage(type));
    return images;
}

std::vector<QIcon> TreeImages() {
    std::vector<QIcon> images;
    for (int index = 0; index < stiImageCount; ++index)
        images.push_back(treeImage(index));
    return images;
}

int NodeImage(const QTreeWidgetItem* Node) {
    // A null node, or one never given an index, yields no valid variant and so -1.
    const QVariant v = Node ? Node->data(0, NodeImageRole) : QVariant();
    return v.isValid() ? v.toInt() : -1;
}

void SetNodeImage(QTreeWidgetItem* Node, int Index) {
    Node->setData(0, NodeImageRole, Index);
    // The index is stored even when it is out of range, but the icon is then cleared. Node is
    // dereferenced, so it must be non-null.
    Node->setIcon(0, Index >= 0 && Index < stiImageCount ? treeImage(Index) : QIcon());
}

QImage Badge(const QColor& Colour, const QString& Letter, int Size) {
    QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Colour.darker(150));
    p.setBrush(Colour);
    // The half-pixel inset and the Size - 1 extent keep the one-pixel outline inside the image,
    // centred on pixel rows.
    p.drawEllipse(QRectF(0.5, 0.5, Size - 1.0, Size - 1.0));
    if (!Letter.isEmpty()) {
        QFont font = p.font();
        font.setPixelSize(Size * 5 / 8);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Colour.lightness() > 150 ? Qt::black : Qt::white);
        p.drawText(QRect(0, 0, Size, Size), Qt::AlignCenter, Letter);
    }
    return image;
}

QIcon RingedIcon(const QColor& Fill, const QColor& Ring, const QString& Letter) {
    QImage image = Badge(Fill, Letter);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Ring, 2));
    p.setBrush(Qt::NoBrush);
    // A two-pixel pen inset by one pixel lays the ring over the badge's outer edge and covers its
    // darker outline.
    p.drawEllipse(QRectF(1, 1, Size - 2.0, Size - 2.0));
    return QIcon(QPixmap::fromImage(image));
}

std::vector<QIcon> PalImages() {
    return {Icon(QColor(40, 160, 60), {}),  Icon(QColor(40, 110, 220), "+"), Icon(QColor(150, 150, 150), "-"),
            Icon(QColor(90, 180, 40), "I"), Icon(QColor(240, 200, 40), "A"), Icon(QColor(40, 140, 230), "M"),
            Icon(QColor(130, 40, 160), "Y")};
}

} // namespace DirectoryImages
