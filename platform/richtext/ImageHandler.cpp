/*
 * Sizes and paints a document's inline pictures from the image resource the document gives for the
 * format's name, either a QImage or a QPixmap. Both overrides share pictureOf. So a picture the
 * resources do not give draws nothing, yet still takes the width and height its format sets.
 */
#include "ImageHandler.h"

#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QUrl>

namespace richtext {

namespace {

QImage pictureOf(QTextDocument* doc, const QTextFormat& format) {
    if (!doc)
        return {};
    const QVariant data = doc->resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()));
    if (data.userType() == QMetaType::QImage)
        return data.value<QImage>();
    if (data.userType() == QMetaType::QPixmap)
        return data.value<QPixmap>().toImage();
    return {};
}

} // namespace

QSizeF ImageHandler::intrinsicSize(QTextDocument* doc, int, const QTextFormat& format) {
    const QTextImageFormat image = format.toImageFormat();
    const QImage picture = pictureOf(doc, format);
    qreal width = image.hasProperty(QTextFormat::ImageWidth) ? image.width() : -1;
    qreal height = image.hasProperty(QTextFormat::ImageHeight) ? image.height() : -1;
    // With neither side set, the picture's own size is used; an unanswered picture gives an empty
    // size.
    if (width < 0 && height < 0)
        return picture.size();
    // With one side set, the other follows the picture's proportions: width 100 on a 200 by 50
    // picture gives height 25. Without a usable picture, the set side is used for both.
    if (width < 0)
        width = picture.height() > 0 ? height * picture.width() / picture.height() : height;
    if (height < 0)
        height = picture.width() > 0 ? width * picture.height() / picture.width() : width;
    return {width, height};
}

void ImageHandler::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int,
                              const QTextFormat& format) {
    const QImage picture = pictureOf(doc, format);
    if (!picture.isNull())
        painter->drawImage(rect, picture);
}

} // namespace richtext
