/*
 * Answers a document's image requests only for names under qrc:/richtext/, loading them from the
 * compiled-in resources. It also registers an ImageHandler on each layout the document gets, and
 * marks that layout so the handler is registered only once.
 */
#include "Document.h"

#include "ImageHandler.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTextFormat>
#include <QUrl>

namespace richtext {

namespace {

const QString InternalScheme = QStringLiteral("qrc");
const QString InternalFolder = QStringLiteral("/richtext/");

QVariant internalPicture(const QUrl& name) {
    // Names with a host, another scheme, another folder or ".." anywhere in the path give an empty
    // QVariant.
    if (!Document::IsInternalName(name))
        return {};
    // The ':' and the path give the resource path, e.g. "qrc:/richtext/a.png" becomes
    // ":/richtext/a.png".
    QImage image(QLatin1Char(':') + name.path());
    return image.isNull() ? QVariant() : QVariant(image);
}

} // namespace

Document::Document(QObject* parent) : QTextDocument(parent) {
    // Our own provider comes before any application-wide one.
    setResourceProvider(internalPicture);
    installImageHandler();
    // A new layout comes without the handler, so it is installed again each time the layout
    // changes.
    connect(this, &QTextDocument::documentLayoutChanged, this, &Document::installImageHandler);
}

bool Document::IsInternalName(const QUrl& name) {
    return name.scheme() == InternalScheme && name.host().isEmpty() &&
           name.path().startsWith(InternalFolder) && !name.path().contains(QStringLiteral(".."));
}

QVariant Document::loadResource(int type, const QUrl& name) {
    return type == QTextDocument::ImageResource ? internalPicture(name) : QVariant();
}

void Document::installImageHandler() {
    // Qt's own image handler loads a picture straight from its name when the document has none.
    QAbstractTextDocumentLayout* layout = documentLayout();
    // The property marks a layout that already has the handler, so a repeated call registers
    // nothing.
    if (layout->property("richtextImages").toBool())
        return;
    layout->registerHandler(QTextFormat::ImageObject, new ImageHandler(layout));
    layout->setProperty("richtextImages", true);
}

} // namespace richtext
