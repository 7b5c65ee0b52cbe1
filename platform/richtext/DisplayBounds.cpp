#include "DisplayBounds.h"

#include <algorithm>

namespace richtext::DisplayBounds {

namespace {

// Bytes decoded at least at a time.
constexpr qsizetype MinChunk = 4096;
// A UTF-8 character is a first byte and at most three continuation bytes.
constexpr int MaxContinuationBytes = 3;
// Qt's marks of a frame's start and end, of which a cursor's insertText makes paragraphs.
constexpr char16_t FrameStart = 0xFDD0;
constexpr char16_t FrameEnd = 0xFDD1;

bool isContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

bool IsLineEnd(QChar Character) {
    switch (Character.unicode()) {
    case u'\n':
    case u'\r':
    case QChar::LineSeparator:
    case QChar::ParagraphSeparator:
    case FrameStart:
    case FrameEnd:
        return true;
    default:
        return false;
    }
}

qsizetype CutAt(QStringView Text, Bound Limit) {
    const qsizetype end = std::min(Text.size(), Limit.chars);
    qsizetype lines = 1;
    for (qsizetype i = 0; i < end; ++i) {
        if (!IsLineEnd(Text[i]))
            continue;
        if (lines == Limit.lines)
            return i;
        ++lines;
        if (Text[i] == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n')
            ++i;
    }
    if (end == Text.size())
        return end;
    return Text[end - 1].isHighSurrogate() ? end - 1 : end;
}

QString Bounded(QStringView Text, Bound Limit) {
    const qsizetype keep = CutAt(Text, Limit);
    if (keep == Text.size())
        return Text.toString();
    return Text.left(keep).toString() + u'\n' + QLatin1String(CutLine);
}

Utf8Front DecodeFront(std::string_view Utf8, qsizetype Units) {
    // A byte gives at most one unit, so no chunk decodes far past what is wanted.
    Utf8Front front;
    size_t at = 0;
    while (at < Utf8.size() && front.text.size() <= Units) {
        size_t end =
            at + std::min(Utf8.size() - at, size_t(std::max(Units + 1 - front.text.size(), MinChunk)));
        // A chunk ends before the first byte of a character, not inside one.
        for (int i = 0;
             i < MaxContinuationBytes && end < Utf8.size() && end > at + 1 && isContinuation(Utf8[end]); ++i)
            --end;
        front.text += QString::fromUtf8(Utf8.data() + at, qsizetype(end - at));
        at = end;
    }
    front.whole = at == Utf8.size();
    return front;
}

} // namespace richtext::DisplayBounds
