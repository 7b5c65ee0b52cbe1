#pragma once
// Draws the pictures of a document from what the document's resources answer, and from
// nothing else: an unanswered picture takes the size its format gives and shows nothing.
#include <QObject>
#include <QTextObjectInterface>

namespace richtext {

class ImageHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                    const QTextFormat& format) override;
};

} // namespace richtext
