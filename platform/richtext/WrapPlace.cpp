/*
 * Marks wrap places with a boolean character-format property and strips them from selections.
 * placesIn walks the blocks and fragments that overlap a range. It collects each marked fragment,
 * clipped to the range, in document order. SelectedText cuts those spans out of the selected
 * string by offset. Selection rebuilds the selected fragment in a scratch document and deletes
 * them there. Both return the selection unchanged when no marked fragment overlaps it.
 */
#include "WrapPlace.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>
#include <vector>

namespace richtext::WrapPlace {

namespace {

// The property that marks our places to wrap.
constexpr int MarkProperty = QTextFormat::UserProperty + 0x200B;

// Half-open range [start, end) of document positions.
struct Span {
    int start = 0; // position in the document
    int end = 0;
};

// Our places to wrap between two positions of the document, first to last.
std::vector<Span> placesIn(const QTextDocument& doc, int from, int to) {
    std::vector<Span> out;
    // Starts at the block that holds from and stops at the first block that begins at or after to.
    for (QTextBlock block = doc.findBlock(from); block.isValid() && block.position() < to;
         block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!IsWrapPlace(fragment.charFormat()))
                continue;
            // The fragment is clipped to the range: a fragment at 10 of length 4, read over
            // 12..20, gives 12..14.
            const int start = std::max(from, fragment.position());
            const int end = std::min(to, fragment.position() + fragment.length());
            // A fragment that ends exactly at from clips to an empty span and is skipped.
            if (start < end)
                out.push_back({start, end});
        }
    return out;
}

} // namespace

QTextCharFormat Format(QTextCharFormat Text) {
    // The mark is set on a copy of the given format, so a wrap place keeps the look of the text
    // around it.
    Text.setProperty(MarkProperty, true);
    return Text;
}

QTextCharFormat NoteFormat() {
    return Format(QTextCharFormat());
}

bool IsWrapPlace(const QTextCharFormat& Format) {
    return Format.boolProperty(MarkProperty);
}

QString SelectedText(const QTextCursor& Selection) {
    const QString text = Selection.selectedText();
    const int from = Selection.selectionStart();
    // The spans come in ascending order and do not overlap, which the offset loop below relies on.
    const std::vector<Span> places = placesIn(*Selection.document(), from, Selection.selectionEnd());
    if (places.empty())
        return text;
    // The selected text holds one character for every position of the document.
    QString out;
    out.reserve(text.size());
    qsizetype kept = 0;
    for (const Span& place : places) {
        // For example, with from 100, ten selected characters and one place at 103..104:
        // characters 0..2 are copied, kept becomes 4, and the tail adds 4..9, giving nine
        // characters.
        out += QStringView(text).mid(kept, place.start - from - kept);
        kept = place.end - from;
    }
    out += QStringView(text).mid(kept);
    return out;
}

QTextDocumentFragment Selection(const QTextCursor& Selection) {
    const QTextDocumentFragment selected = Selection.selection();
    if (placesIn(*Selection.document(), Selection.selectionStart(), Selection.selectionEnd()).empty())
        return selected;
    QTextDocument copy;
    // No undo history is kept for the deletions made in this scratch copy.
    copy.setUndoRedoEnabled(false);
    QTextCursor(&copy).insertFragment(selected);
    // Positions in the copy differ from those in the source, so the places are looked up again in
    // the copy.
    const std::vector<Span> places = placesIn(copy, 0, copy.characterCount());
    QTextCursor cut(&copy);
    // Removing from the last span to the first keeps the positions of the spans not yet removed
    // valid.
    for (auto place = places.rbegin(); place != places.rend(); ++place) {
        cut.setPosition(place->start);
        cut.setPosition(place->end, QTextCursor::KeepAnchor);
        cut.removeSelectedText();
    }
    return QTextDocumentFragment(&copy);
}

} // namespace richtext::WrapPlace
