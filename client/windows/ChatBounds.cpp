#include "ChatBounds.h"

#include <algorithm>

namespace ChatBounds {

namespace {

// A character takes at most this many bytes of UTF-8.
constexpr size_t MaxUtf8Bytes = 4;

} // namespace

QString CutLine(qsizetype More) {
    return QStringLiteral("[%1 more characters of this line are not shown.]").arg(More);
}

QString BoundedLine(std::string_view Utf8) {
    // MaxLineShown characters take at most this many bytes; a character cut at the end of them
    // falls beyond the bound.
    const size_t bytes = std::min(Utf8.size(), MaxLineShown * MaxUtf8Bytes);
    QString line = QString::fromUtf8(Utf8.data(), static_cast<qsizetype>(bytes));
    if (line.size() <= MaxLineShown && bytes == Utf8.size())
        return line;
    // Counting the characters left out decodes nothing: every character but a continuation
    // byte starts one.
    qsizetype more = line.size() - MaxLineShown;
    for (size_t i = bytes; i < Utf8.size(); ++i)
        if ((static_cast<unsigned char>(Utf8[i]) & 0xC0) != 0x80)
            ++more;
    line.truncate(MaxLineShown);
    return line + QChar('\n') + CutLine(more);
}

} // namespace ChatBounds
