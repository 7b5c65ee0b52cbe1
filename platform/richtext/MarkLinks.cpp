#include "MarkLinks.h"

#include <QColor>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <vector>

namespace richtext {

namespace {

struct Span {
    int start = 0; // position in the document
    int end = 0;
    QString href;
    friend bool operator==(const Span&, const Span&) = default;
};

const QColor LinkColor(0, 0, 255);

// An address starts after a character that is neither a letter nor a digit, and ends before
// a blank or a picture; closing punctuation at its end belongs to the sentence.
const QRegularExpression& addressPattern() {
    static const QRegularExpression pattern(
        QStringLiteral(R"((?<![\p{L}\p{N}])(?:https?://|www\.)[^\s\x{FFFC}]*[^\s\x{FFFC}.,;:!?'")\]}>])"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

QString hrefOf(QString address) {
    // Places to wrap that the viewer put into long words are no part of an address.
    address.remove(QChar(0x200B));
    if (address.startsWith(QStringLiteral("www."), Qt::CaseInsensitive))
        return QStringLiteral("http://") + address;
    return address;
}

std::vector<Span> addressesOf(const QTextBlock& block) {
    std::vector<Span> spans;
    const QString text = block.text();
    for (const AddressSpan& address : FindAddresses(text))
        spans.push_back({block.position() + address.start, block.position() + address.end,
                         hrefOf(text.mid(address.start, address.end - address.start))});
    return spans;
}

// Runs of neighbouring anchor fragments with the same target, as they are marked now.
std::vector<Span> anchorsOf(const QTextBlock& block) {
    std::vector<Span> spans;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        if (!format.isAnchor())
            continue;
        const int start = fragment.position();
        const int end = start + fragment.length();
        if (!spans.empty() && spans.back().end == start && spans.back().href == format.anchorHref())
            spans.back().end = end;
        else
            spans.push_back({start, end, format.anchorHref()});
    }
    return spans;
}

bool contains(const std::vector<Span>& spans, const Span& span) {
    for (const Span& s : spans)
        if (s == span)
            return true;
    return false;
}

// Takes the link look off every fragment of the span, keeping the rest of each format.
void unmark(QTextDocument& doc, const QTextBlock& block, const Span& span) {
    struct Piece {
        int start, end;
        QTextCharFormat format;
    };
    std::vector<Piece> pieces;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const int start = std::max(span.start, fragment.position());
        const int end = std::min(span.end, fragment.position() + fragment.length());
        if (start < end)
            pieces.push_back({start, end, fragment.charFormat()});
    }
    for (Piece& piece : pieces) {
        piece.format.setAnchor(false);
        piece.format.clearProperty(QTextFormat::AnchorHref);
        piece.format.clearProperty(QTextFormat::AnchorName);
        piece.format.setFontUnderline(false);
        piece.format.clearForeground();
        QTextCursor cursor(&doc);
        cursor.setPosition(piece.start);
        cursor.setPosition(piece.end, QTextCursor::KeepAnchor);
        cursor.setCharFormat(piece.format);
    }
}

void mark(QTextDocument& doc, const Span& span) {
    QTextCursor cursor(&doc);
    cursor.setPosition(span.start);
    cursor.setPosition(span.end, QTextCursor::KeepAnchor);
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(span.href);
    link.setFontUnderline(true);
    link.setForeground(LinkColor);
    cursor.mergeCharFormat(link);
}

} // namespace

std::vector<AddressSpan> FindAddresses(const QString& Text) {
    std::vector<AddressSpan> spans;
    auto it = addressPattern().globalMatch(Text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        spans.push_back({int(m.capturedStart()), int(m.capturedEnd())});
    }
    return spans;
}

bool MarkLinks(QTextDocument& doc) {
    // One edit: the layout is told once, not at each of a long text's many links.
    QTextCursor edit(&doc);
    edit.beginEditBlock();
    bool changed = false;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const std::vector<Span> wanted = addressesOf(block);
        const std::vector<Span> present = anchorsOf(block);
        for (const Span& span : present)
            if (!contains(wanted, span)) {
                unmark(doc, block, span);
                changed = true;
            }
        for (const Span& span : wanted)
            if (!contains(present, span)) {
                mark(doc, span);
                changed = true;
            }
    }
    edit.endEditBlock();
    return changed;
}

} // namespace richtext
