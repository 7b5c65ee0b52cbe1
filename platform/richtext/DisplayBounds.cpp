#include "DisplayBounds.h"

#include <algorithm>

namespace richtext::DisplayBounds {

namespace {

// Bytes decoded at least at a time.
constexpr qsizetype MinChunk = 4096;
// A UTF-8 character is a first byte and at most three continuation bytes.
constexpr int MaxContinuationBytes = 3;

bool isContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

QString Bounded(QStringView Text, qsizetype Max) {
    if (Text.size() <= Max)
        return Text.toString();
    qsizetype keep = Max;
    if (Text[keep - 1].isHighSurrogate())
        --keep;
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
