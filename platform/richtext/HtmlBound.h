#pragma once
// What a peer's HTML may be before it reaches Qt's layout. Qt lays out nested tables once per
// level and more (each level doubles the cost), recurses per level of nesting and keeps a
// large record per element, so a short body can block the GUI thread for minutes or overflow
// its stack. A pre-scan measures the body's size and structure the way Qt's parser would see
// it, erring on the large side, so that only small, shallow bodies are parsed at all; the
// tables Qt then made of it are measured again before anything is laid out, because Qt's
// lenient parser builds tables the scan can only estimate. A body within the bounds is shown
// as rich text, any other as its plain text, cut to a size that lays out quickly, with a line
// saying so.
#include "DisplayBounds.h"

#include <QString>
#include <QStringView>
#include <QTextDocumentFragment>

#include <optional>

class QTextDocument;
class QTextFrame;

namespace richtext {

// The structure of a body as far as the scan went; it stops at the first bound passed.
struct HtmlCost {
    qsizetype Size = 0;       // characters of the whole body
    int Elements = 0;         // opening tags
    int Depth = 0;            // deepest nesting of elements
    int TableDepth = 0;       // deepest nesting of tables
    qint64 Cells = 0;         // table cells in all: each table's rows by its widest row
    qsizetype StyleSheet = 0; // characters inside style elements
};

// The tables Qt built of a parsed body.
struct TableCost {
    int Depth = 0;    // deepest nesting of tables
    qint64 Cells = 0; // rows by columns of every table
};

namespace HtmlBound {

inline constexpr qsizetype MaxRichSize = 256 * 1024;
inline constexpr int MaxElements = 4096;
inline constexpr int MaxDepth = 48;
inline constexpr int MaxTableDepth = 3;
inline constexpr int MaxCells = 1024;
// Style rules are matched against every element: their text is kept short.
inline constexpr qsizetype MaxStyleSheet = 8 * 1024;
// The most characters of text shown; the rest is cut.
inline constexpr qsizetype MaxPlainSize = DisplayBounds::MaxChars;

// The line put below a text that was cut.
inline constexpr const char* CutLine = DisplayBounds::CutLine;

HtmlCost Measure(QStringView Html);
bool FitsLayout(const HtmlCost& Cost);
// True when the body may be laid out as rich text.
bool FitsLayout(QStringView Html);

// The tables in the frame and below it.
TableCost MeasureTables(QTextFrame* Frame);
bool FitsLayout(const TableCost& Cost);

// The body parsed by Qt (pictures named through Resources), when both the pre-scan and the
// tables Qt made of it are within the bounds; nothing is laid out on the way.
std::optional<QTextDocumentFragment> Parse(const QString& Html, const QTextDocument* Resources);

// The body's text without its markup, for display as plain text: tags and comments dropped,
// the content of head, style, script and title left out, blocks and line breaks as line
// breaks, white space collapsed, the common entities decoded. At most Limit + 1 characters,
// so that a bound still sees what was cut.
QString Flatten(QStringView Html, qsizetype Limit = MaxPlainSize);
// The same without a bound, for what the user pastes: the text never outgrows the body.
QString FlattenWhole(QStringView Html);
// Flatten of the front of a longer body: a tag or an entity that the front's end cuts is left
// out, so that the result is the start of the whole body's flattened text.
QString FlattenFront(QStringView Front, qsizetype Limit = MaxPlainSize);

// The text as it may be laid out (DisplayBounds::Bounded): at most MaxPlainSize characters and
// DisplayBounds::MaxLines lines, and when it was longer, a line break and CutLine after them.
QString BoundedPlainText(const QString& Text);

} // namespace HtmlBound

} // namespace richtext
