#pragma once
// Places to wrap that the viewer puts into long words: Qt looks for a word's end at every line
// of a long word, which costs the word's length each time. Each place is a zero width space in
// a format marked as ours, so that what is copied, dragged or quoted leaves them out and keeps
// any zero width space the text itself holds.
#include <QString>
#include <QTextCharFormat>
#include <QTextDocumentFragment>

class QTextCursor;

namespace richtext::WrapPlace {

inline constexpr char16_t Character = 0x200B; // zero width space

// The format of a place to wrap in text of that format.
QTextCharFormat Format(QTextCharFormat Text);
bool IsWrapPlace(const QTextCharFormat& Format);
// A note of ours among the body's text (the line that says the rest is not shown) takes the
// same mark, so that it is never copied, dragged or quoted as if the body held it.
QTextCharFormat NoteFormat();

// The selection's text as QTextCursor::selectedText gives it, without our places to wrap.
QString SelectedText(const QTextCursor& Selection);
// The selection without our places to wrap, for the clipboard and drags.
QTextDocumentFragment Selection(const QTextCursor& Selection);

} // namespace richtext::WrapPlace
