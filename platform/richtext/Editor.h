#pragma once
// A rich-text editor on a Document (so pasted HTML loads nothing from outside). Paste and drop
// take plain text and HTML only. What the user pastes is kept whole: only pasted HTML too large
// or too deep for its formats to be laid out (HtmlBound) comes as its whole text, and the editor
// says so (formatsLeftOut).
#include <QTextEdit>

namespace richtext {

class Document;

class Editor : public QTextEdit {
    Q_OBJECT
public:
    // The order is the tag of the style buttons.
    enum class Style { Bold = 0, Italic = 1, Underline = 2 };

    explicit Editor(QWidget* parent = nullptr);

    Document* richDocument() const { return document_; }

    // The text with its lines joined by CR LF.
    QString plainText() const;
    // Removes the style from the selection when the selection has it, else adds it.
    void toggleStyle(Style style);
    // The text colour at the selection: its own colour, or the palette's text colour.
    QColor selectionColor() const;
    void setSelectionColor(const QColor& color);
    // Inserts the text at the caret, over the selection.
    void insertAtCaret(const QString& text);

signals:
    // Pasted or dropped HTML came as its text alone: its formats were too large to lay out.
    void formatsLeftOut();

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    Document* document_;
};

} // namespace richtext
