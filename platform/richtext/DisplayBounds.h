#pragma once
// How much of a peer's text any window lays out. Qt lays text out on the GUI thread, and its
// cost grows with the text: beyond this many characters only the first part is shown, with a
// line saying the rest is kept (what is stored, saved and forwarded stays whole).
#include <QString>

namespace richtext::DisplayBounds {

inline constexpr qsizetype MaxChars = 64 * 1024;

// The line put below a text that was cut.
inline constexpr const char* CutLine = "[The rest of this message is not shown here; it is kept whole.]";

// At most MaxChars characters of the text (never half a surrogate pair), and when it was
// longer, a line break and CutLine after them.
QString Bounded(const QString& Text);

} // namespace richtext::DisplayBounds
