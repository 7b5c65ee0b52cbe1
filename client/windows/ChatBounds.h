#pragma once
// How much of a peer's chat text is shown. Qt lays out a line as one piece, and a long line
// without spaces costs far more than its length (a 32 Ki-character one takes a fifth of a
// second, a megabyte a minute), so a line is shown only up to a bound, with a line below it that
// says how much was left out. A chat pane shows only the last part of its text, as chat clients
// keep a scroll-back.
//
// The bounds count UTF-16 units, as the layout's cost does; a cut never splits a character (a
// surrogate pair), so a cut line may show one unit less. The counts shown to the user are of
// characters.
#include <QString>
#include <QStringView>

#include <string_view>

namespace ChatBounds {

// The most UTF-16 units of one line shown.
inline constexpr int MaxLineShown = 16 * 1024;
// The most UTF-16 units shown of the line a peer is typing in, laid out again at every key.
inline constexpr int MaxCurrentLineShown = 1024;
// The most UTF-16 units a chat pane shows.
inline constexpr int MaxPaneShown = 256 * 1024;
// The most lines a chat pane shows, the lines saying what is not shown among them: the layout
// costs per line as well as per unit, and a text of short lines is cheap to send.
inline constexpr int MaxLinesShown = 8 * 1024;

// The line put below a line that was cut; More characters of it are not shown.
QString CutLine(qsizetype More);
// The line put above the part shown of a line; More characters before it are not shown.
QString CutHeadLine(qsizetype More);
// The line put above a pane's first line shown; More lines before it are not shown.
QString EarlierLinesLine(qsizetype More);

// A received text with every break the text document makes a line at (CR LF, CR, LF, the line
// and paragraph separators, the frame marks: richtext::DisplayBounds::IsLineEnd, as the viewer
// counts them) as one '\n', so that its lines are counted before they are laid out.
QString WithLineFeeds(QString Text);
// Where the last Lines lines of a text of '\n' breaks start (0 when it has no more); Earlier is
// set to the count of the lines before.
qsizetype LastLinesStart(QStringView Text, int Lines, qsizetype& Earlier);

// How much of a line is shown: all of it within the bound, else the whole characters that fit.
qsizetype ShownLength(QStringView Line, int Bound = MaxLineShown);
// The characters of a text: a surrogate pair counts once.
qsizetype Characters(QStringView Text);

// The first Bytes of UTF-8 text (all of it when shorter), fewer where they would end inside a
// character.
size_t WholeCharacters(std::string_view Utf8, size_t Bytes);

// The line shown of UTF-8 text, decoding no more of it than it needs; when the text was longer,
// a line break and the cut line follow.
QString BoundedLine(std::string_view Utf8);

} // namespace ChatBounds
