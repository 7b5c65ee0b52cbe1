/*
 * Puts a QTextEdit over a Document and toggles or colours character formats at the selection.
 * Paste and drop are filtered: HTML that HtmlBound::Parse accepts comes in rich. Other HTML comes
 * as its plain text, and formatsLeftOut is emitted after it is inserted.
 */
#include "Editor.h"

#include "Document.h"
#include "HtmlBound.h"

#include <QMimeData>
#include <QTextCharFormat>

namespace richtext {

Editor::Editor(QWidget* parent) : QTextEdit(parent), document_(new Document(this)) {
    setDocument(document_);
    setAcceptRichText(true);
}

QString Editor::plainText() const {
    QString text = toPlainText();
    // toPlainText joins lines with LF, so "a\nb" becomes "a\r\nb".
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

void Editor::toggleStyle(Style style) {
    const QTextCharFormat current = currentCharFormat();
    QTextCharFormat change;
    switch (style) {
    case Style::Bold:
        // Any weight at or above Bold counts as bold, so a heavier weight also toggles to Normal.
        change.setFontWeight(current.fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
        break;
    case Style::Italic:
        change.setFontItalic(!current.fontItalic());
        break;
    case Style::Underline:
        change.setFontUnderline(!current.fontUnderline());
        break;
    }
    // Merging sets only the one changed property and keeps the selection's other formats.
    mergeCurrentCharFormat(change);
}

QColor Editor::selectionColor() const {
    const QTextCharFormat current = currentCharFormat();
    // Text without its own foreground is drawn in the palette's text colour, so that colour is
    // reported.
    if (current.hasProperty(QTextFormat::ForegroundBrush))
        return current.foreground().color();
    return palette().text().color();
}

void Editor::setSelectionColor(const QColor& color) {
    QTextCharFormat change;
    change.setForeground(color);
    mergeCurrentCharFormat(change);
}

void Editor::insertAtCaret(const QString& text) {
    textCursor().insertText(text);
}

bool Editor::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasHtml() || source->hasText();
}

void Editor::insertFromMimeData(const QMimeData* source) {
    // Only the two forms pass on; pictures and Qt's own rich-text form stay behind.
    if (!canInsertFromMimeData(source))
        return;
    // Pasted HTML is outside input: beyond the bounds of layout only its text comes, all of it.
    QMimeData accepted;
    // The optional fragment converts to true only when the HTML fits the layout bounds.
    const bool rich = source->hasHtml() && HtmlBound::Parse(source->html(), document());
    if (rich)
        accepted.setHtml(source->html());
    // The source's own text is preferred. The HTML is flattened only when there is no text. With
    // rich false, accepted holds no HTML, so the base class inserts plain text.
    if (source->hasText())
        accepted.setText(source->text());
    else if (source->hasHtml() && !rich)
        accepted.setText(HtmlBound::FlattenWhole(source->html()));
    QTextEdit::insertFromMimeData(&accepted);
    // The signal comes after the insert, so listeners see the text already in place.
    if (source->hasHtml() && !rich)
        emit formatsLeftOut();
}

} // namespace richtext
