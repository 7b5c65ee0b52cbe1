#include "ChatBounds.h"

#include "DisplayBounds.h"

#include <algorithm>

namespace ChatBounds {

namespace {

// A character takes at most this many bytes of UTF-8.
constexpr size_t MaxUtf8Bytes = 4;
constexpr size_t MaxContinuationBytes = MaxUtf8Bytes - 1;

bool isUtf8Continuation(char Byte) {
    return (static_cast<unsigned char>(Byte) & 0xC0) == 0x80;
}

} // namespace

QString CutLine(qsizetype More) {
    return QStringLiteral("[%1 more characters of this line are not shown.]").arg(More);
}

QString CutHeadLine(qsizetype More) {
    return QStringLiteral("[%1 earlier characters of this line are not shown.]").arg(More);
}

QString EarlierLinesLine(qsizetype More) {
    return QStringLiteral("[%1 earlier lines are not shown.]").arg(More);
}

size_t WholeCharacters(std::string_view Utf8, size_t Bytes) {
    if (Bytes >= Utf8.size())
        return Utf8.size();
    for (size_t back = 0; back < MaxContinuationBytes && Bytes > 1 && isUtf8Continuation(Utf8[Bytes]); ++back)
        --Bytes;
    return Bytes;
}

QString WithLineFeeds(QString Text) {
    qsizetype out = 0;
    for (qsizetype in = 0; in < Text.size(); ++in) {
        const QChar ch = Text[in];
        if (ch == QChar('\r') && in + 1 < Text.size() && Text[in + 1] == QChar('\n'))
            continue;
        Text[out++] = richtext::DisplayBounds::IsLineEnd(ch) ? QChar('\n') : ch;
    }
    Text.truncate(out);
    return Text;
}

qsizetype LastLinesStart(QStringView Text, int Lines, qsizetype& Earlier) {
    Earlier = 0;
    // The Lines-th break from the end ends the lines before.
    qsizetype at = Text.size();
    for (int found = 0; found < Lines; ++found) {
        at = at > 0 ? Text.lastIndexOf(QChar('\n'), at - 1) : -1;
        if (at < 0)
            return 0;
    }
    Earlier = Text.first(at).count(QChar('\n')) + 1;
    return at + 1;
}

qsizetype ShownLength(QStringView Line, int Bound) {
    if (Line.size() <= Bound)
        return Line.size();
    return Line[Bound].isLowSurrogate() && Line[Bound - 1].isHighSurrogate() ? Bound - 1 : Bound;
}

qsizetype Characters(QStringView Text) {
    // A pair is one character: count every unit but the second half of a pair.
    qsizetype pairs = 0;
    for (qsizetype i = 1; i < Text.size(); ++i)
        pairs += Text[i].isLowSurrogate() && Text[i - 1].isHighSurrogate();
    return Text.size() - pairs;
}

QString BoundedLine(std::string_view Utf8) {
    // MaxLineShown units take at most this many bytes.
    const size_t bytes = WholeCharacters(Utf8, MaxLineShown * MaxUtf8Bytes);
    QString line = QString::fromUtf8(Utf8.data(), static_cast<qsizetype>(bytes));
    if (line.size() <= MaxLineShown && bytes == Utf8.size())
        return line;
    const qsizetype shown = ShownLength(line);
    // Counting the characters left out past the decoded bytes decodes nothing: every byte but a
    // continuation byte starts one.
    qsizetype more = Characters(QStringView(line).mid(shown));
    more += std::count_if(Utf8.begin() + static_cast<std::ptrdiff_t>(bytes), Utf8.end(),
                          [](char b) { return !isUtf8Continuation(b); });
    line.truncate(shown);
    return line + QChar('\n') + CutLine(more);
}

} // namespace ChatBounds
