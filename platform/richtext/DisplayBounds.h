#pragma once
// How much of a peer's text any window lays out. Qt lays text out on the GUI thread, and its
// cost grows with the text's characters and with its lines: beyond this many of either only the
// first part is shown, with a line saying the rest is kept (what is stored, saved and forwarded
// stays whole). They are for what others send.
#include <QString>
#include <QStringView>

#include <string_view>

namespace richtext::DisplayBounds {

inline constexpr qsizetype MaxChars = 64 * 1024;
// Lines laid out: paragraphs, list items and line breaks. Each costs Qt a layout of its own (and
// a list's numbering grows with the square of its items), so a text of many short lines costs far
// more than its characters do.
inline constexpr qsizetype MaxLines = 1024;
// List levels indented: a deeper list is indented no further, since at a window's width a deeper
// indent leaves its text a character or word to a line, each a line to lay out.
inline constexpr int MaxIndent = 8;
// Emoticon codes shown as their pictures: each picture costs Qt about as much to lay out as a
// dozen characters. Codes past them stay as their text.
inline constexpr qsizetype MaxEmoticons = 2048;
// UTF-8 bytes that always hold more than MaxChars characters: one takes at most four.
inline constexpr size_t MaxUtf8Bytes = 4 * (MaxChars + 1);

// The line put below a text that was cut.
inline constexpr const char* CutLine = "[The rest of this message is not shown here; it is kept whole.]";

// How much of a text is laid out.
struct Bound {
    qsizetype chars = MaxChars;
    qsizetype lines = MaxLines;
};
// The user's own text: only a forwarded body inside it is someone else's, so it may be longer,
// and a text the user pasted keeps its lines.
inline constexpr Bound OwnBound{1024 * 1024, 8 * 1024};

// A character that ends a line where Qt lays text out: LF, CR (CR LF is one line end), the line
// and paragraph separators, and the frame marks that a text cursor makes paragraphs of. The
// viewer and the chat windows count lines by it alike.
bool IsLineEnd(QChar Character);

// Where a text is cut to be shown: at most Limit.chars characters (never half a surrogate pair)
// and Limit.lines lines; the text's size when it is shown whole.
qsizetype CutAt(QStringView Text, Bound Limit = {});

// The text up to CutAt, and when it was longer, a line break and CutLine after it.
QString Bounded(QStringView Text, Bound Limit = {});

// The front of a UTF-8 text, decoded: whole characters until more than Units UTF-16 units
// (so that a cut text still comes out longer than Units), or the whole text.
struct Utf8Front {
    QString text;
    bool whole = false; // nothing was left out
};
Utf8Front DecodeFront(std::string_view Utf8, qsizetype Units = MaxChars);

} // namespace richtext::DisplayBounds
