/*
 * A plain-text editor that refuses drops and input-method composition, always shows its vertical
 * scroll bar and leaves context menus to its owner. Key presses and releases go first to
 * OnKeyPress and OnKeyRelease. The editor handles a key itself only when the hook is unset or
 * returns false. Mouse presses and releases skip the base handling for the middle button and then
 * call OnMouseDown and OnMouseUp. Breaks, Selection, Select and CursorOver translate between the
 * document and KeystrokePositions' spans and line breaks.
 */
#include "KeystrokeMemo.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

TKeystrokeMemo::TKeystrokeMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setAcceptDrops(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // No built-in menu, and so no Paste entry, is shown; right-clicks emit
    // customContextMenuRequested for the owner instead.
    setContextMenuPolicy(Qt::CustomContextMenu);
}

KeystrokePositions::LineBreaks TKeystrokeMemo::Breaks() const {
    const QTextDocument* doc = document();
    // A block's last character is its break; the last block has none.
    return {doc->characterCount() - 1, doc->blockCount() - 1, [doc](int i) {
                const QTextBlock block = doc->findBlockByNumber(i);
                return block.position() + block.length() - 1;
            }};
}

KeystrokePositions::Span TKeystrokeMemo::Selection() const {
    const QTextCursor cursor = textCursor();
    // selectionStart and selectionEnd are ordered whichever way the user dragged, so the length is
    // never negative; with no selection, it is 0.
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

void TKeystrokeMemo::Select(KeystrokePositions::Span Span) {
    setTextCursor(CursorOver(Span));
}

QTextCursor TKeystrokeMemo::CursorOver(KeystrokePositions::Span Span) const {
    // The highest valid cursor position, which is the end of the text.
    const int last = document()->characterCount() - 1;
    const int start = std::clamp(Span.Start, 0, last);
    // setPosition without KeepAnchor drops whatever selection the copied cursor had.
    QTextCursor cursor = textCursor();
    cursor.setPosition(start);
    // A length of 0 or less leaves a bare caret. For example, with text length 5, the span {3, 10}
    // is clamped to select positions 3 to 5.
    if (Span.Length > 0)
        cursor.setPosition(std::clamp(start + Span.Length, start, last), QTextCursor::KeepAnchor);
    return cursor;
}

void TKeystrokeMemo::keyPressEvent(QKeyEvent* e) {
    if (OnKeyPress && OnKeyPress(e))
        return;
    QPlainTextEdit::keyPressEvent(e);
}

void TKeystrokeMemo::keyReleaseEvent(QKeyEvent* e) {
    if (OnKeyRelease && OnKeyRelease(e))
        return;
    QPlainTextEdit::keyReleaseEvent(e);
}

void TKeystrokeMemo::mousePressEvent(QMouseEvent* e) {
    // The middle button skips the base handler, so it never pastes; OnMouseDown still runs.
    if (e->button() != Qt::MiddleButton)
        QPlainTextEdit::mousePressEvent(e);
    if (OnMouseDown)
        OnMouseDown();
}

void TKeystrokeMemo::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::MiddleButton)
        QPlainTextEdit::mouseReleaseEvent(e);
    if (OnMouseUp)
        OnMouseUp();
}
