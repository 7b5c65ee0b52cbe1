#include "Viewer.h"

#include "Document.h"
#include "Emoticons.h"
#include "HtmlBound.h"
#include "MarkLinks.h"

#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QUrl>

namespace richtext {

namespace {

// The name under which the document answers a tile of the emoticon strip.
QUrl tileName(int index) {
    return QUrl(QStringLiteral("qrc:/richtext/emoticon/%1").arg(index));
}

QImage tile(int index) {
    static const QImage strip = EmoticonStrip();
    const int column = index % EmoticonColumns;
    const int row = index / EmoticonColumns;
    return strip.copy(column * EmoticonSize, row * EmoticonSize, EmoticonSize, EmoticonSize);
}

} // namespace

Viewer::Viewer(QWidget* parent) : QTextBrowser(parent), document_(new Document(this)) {
    setDocument(document_);
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                            Qt::LinksAccessibleByMouse);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &Viewer::linkClicked);
}

QVariant Viewer::loadResource(int type, const QUrl& name) {
    // QTextBrowser would read files named by the body; only the document answers.
    return document_->resource(type, name);
}

void Viewer::appendHtml(const QString& html) {
    const std::optional<QTextDocumentFragment> fragment = HtmlBound::Parse(html, document_);
    if (!fragment) {
        appendPlainText(HtmlBound::Flatten(html));
        return;
    }
    QTextCursor cursor(document_);
    cursor.movePosition(QTextCursor::End);
    cursor.insertFragment(*fragment);
}

void Viewer::appendPlainText(const QString& text) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QTextCursor cursor(document_);
    cursor.movePosition(QTextCursor::End);
    const QStringList lines = HtmlBound::BoundedPlainText(text).split(lineBreak);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0 || !document_->isEmpty())
            cursor.insertBlock();
        cursor.insertText(lines[i]);
    }
}

bool Viewer::markLinks() {
    return MarkLinks(*document_);
}

int Viewer::showEmoticons(const std::vector<EmoticonCode>& codes) {
    int replaced = 0;
    for (const auto& [code, index] : codes) {
        if (code.isEmpty() || index < 0 || index >= EmoticonColumns * EmoticonRows)
            continue;
        const QUrl name = tileName(index);
        if (!document_->resource(QTextDocument::ImageResource, name).isValid())
            document_->addResource(QTextDocument::ImageResource, name, tile(index));
        QTextCursor found(document_);
        while (!(found = document_->find(code, found)).isNull()) {
            QTextImageFormat picture;
            picture.setName(name.toString());
            found.insertImage(picture);
            ++replaced;
        }
    }
    return replaced;
}

} // namespace richtext
