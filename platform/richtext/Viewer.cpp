/*
 * Viewer is a QTextBrowser around its own Document, installed in the constructor. Every append
 * builds a cursor on that document and hands it to PeerText, together with the emoticon codes and
 * display limit the viewer holds at that moment. So setEmoticons and setOwnText only affect later
 * appends. Resource requests are answered from the document alone. Selections pass through
 * WrapPlace, so text read or copied from the viewer leaves out marked wrap places.
 */
#include "Viewer.h"

#include "Document.h"
#include "MarkLinks.h"
#include "PeerText.h"
#include "WrapPlace.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTextOption>
#include <QUrl>

namespace richtext {

// The Document is parented to the viewer and installed before any append, so each cursor built on
// document_ writes into what is displayed.
Viewer::Viewer(QWidget* parent) : QTextBrowser(parent), document_(new Document(this)) {
    setDocument(document_);
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                            Qt::LinksAccessibleByMouse);
    // With both switched off, a click only emits anchorClicked, which the connect below forwards
    // as linkClicked.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // A word as wide as a whole body would otherwise be laid out as one endless line.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    connect(this, &QTextBrowser::anchorClicked, this, &Viewer::linkClicked);
}

QVariant Viewer::loadResource(int type, const QUrl& name) {
    // QTextBrowser would read files named by the body; only the document answers.
    return document_->resource(type, name);
}

void Viewer::appendHtml(const QString& html) {
    // PeerText::WriteHtml writes after any paragraphs already in the document.
    QTextCursor cursor(document_);
    PeerText::WriteHtml(cursor, html, emoticons_, limit_);
}

void Viewer::appendPlainText(const QString& text) {
    QTextCursor cursor(document_);
    PeerText::WritePlain(cursor, text, emoticons_, limit_);
}

void Viewer::appendHtmlUtf8(std::string_view html) {
    QTextCursor cursor(document_);
    PeerText::WriteHtmlUtf8(cursor, html, emoticons_, limit_);
}

void Viewer::appendPlainTextUtf8(std::string_view text) {
    QTextCursor cursor(document_);
    PeerText::WritePlainUtf8(cursor, text, emoticons_, limit_);
}

bool Viewer::markLinks() {
    return MarkLinks(*document_);
}

QString Viewer::selectedText() const {
    // The text comes from the widget's current cursor selection.
    return WrapPlace::SelectedText(textCursor());
}

QMimeData* Viewer::createMimeDataFromSelection() const {
    // The plain text and the HTML on the clipboard both come from this one fragment, which has the
    // wrap places removed.
    const QTextDocumentFragment selection = WrapPlace::Selection(textCursor());
    auto* data = new QMimeData;
    data->setText(selection.toPlainText());
    data->setHtml(selection.toHtml());
    return data;
}

} // namespace richtext
