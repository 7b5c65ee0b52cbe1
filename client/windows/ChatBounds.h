#pragma once
// How much of a peer's chat text is shown. Qt lays out a line as one piece, and a long line
// without spaces costs far more than its length (a 32 Ki-character one takes a fifth of a
// second, a megabyte a minute), so a line is shown only up to a bound, with a line below it that
// says how much was left out. A chat pane shows only the last part of its text, as chat clients
// keep a scroll-back.
#include <QString>

#include <string_view>

namespace ChatBounds {

// The most characters of one line shown.
inline constexpr int MaxLineShown = 16 * 1024;
// The most characters a chat pane shows.
inline constexpr int MaxPaneShown = 256 * 1024;

// The line put below a line that was cut; More characters of it are not shown.
QString CutLine(qsizetype More);

// Up to MaxLineShown characters of UTF-8 text, decoding no more of it than they need; when the
// text was longer, a line break and the cut line follow.
QString BoundedLine(std::string_view Utf8);

} // namespace ChatBounds
