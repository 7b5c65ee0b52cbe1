#pragma once
// How much of a peer's text any window lays out. Qt lays text out on the GUI thread, and its
// cost grows with the text: beyond this many characters only the first part is shown, with a
// line saying the rest is kept (what is stored, saved and forwarded stays whole).
#include <QString>
#include <QStringView>

#include <string_view>

namespace richtext::DisplayBounds {

inline constexpr qsizetype MaxChars = 64 * 1024;
// UTF-8 bytes that always hold more than MaxChars characters: one takes at most four.
inline constexpr size_t MaxUtf8Bytes = 4 * (MaxChars + 1);

// The line put below a text that was cut.
inline constexpr const char* CutLine = "[The rest of this message is not shown here; it is kept whole.]";

// At most Max characters of the text (never half a surrogate pair), and when it was longer, a
// line break and CutLine after them.
QString Bounded(QStringView Text, qsizetype Max = MaxChars);

// The front of a UTF-8 text, decoded: whole characters until more than Units UTF-16 units
// (so that a cut text still comes out longer than Units), or the whole text.
struct Utf8Front {
    QString text;
    bool whole = false; // nothing was left out
};
Utf8Front DecodeFront(std::string_view Utf8, qsizetype Units = MaxChars);

} // namespace richtext::DisplayBounds
