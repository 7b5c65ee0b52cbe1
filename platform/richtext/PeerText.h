#pragma once
// A peer's message text written into a document of our own making. The body is read with our
// own scanner and never handed to Qt's HTML parser: what reaches layout is paragraphs, line
// breaks, headings and lists, the formats our composer can hold (PeerStyle), our emoticon
// pictures for their codes and the pictures the document itself answers, at their own size.
// Everything else becomes its text. At most Limit's characters and lines are written (a peer's
// text: DisplayBounds' own), then a line saying the rest is kept. One pass over the body:
// emoticon codes go in as the text does and become their pictures at their paragraph's end,
// except where they lie in a web
// address.
#include "DisplayBounds.h"
#include "Emoticons.h"

#include <QStringView>

#include <string_view>

class QTextCursor;

namespace richtext::PeerText {

// Writes an HTML body at the cursor (at the document's end), in paragraphs after any already
// there. A body beyond HtmlBound's bounds is written as its flattened text.
void WriteHtml(QTextCursor& At, QStringView Html, const EmoticonCodes& Codes,
               DisplayBounds::Bound Limit = {});

// Writes plain text at the cursor, one paragraph per line (CR LF, LF or CR).
void WritePlain(QTextCursor& At, QStringView Text, const EmoticonCodes& Codes,
                DisplayBounds::Bound Limit = {});

// The same for UTF-8 text, of which only the front that is shown is decoded.
void WriteHtmlUtf8(QTextCursor& At, std::string_view Html, const EmoticonCodes& Codes,
                   DisplayBounds::Bound Limit = {});
void WritePlainUtf8(QTextCursor& At, std::string_view Text, const EmoticonCodes& Codes,
                    DisplayBounds::Bound Limit = {});

} // namespace richtext::PeerText
