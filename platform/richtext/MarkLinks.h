#pragma once
// Turns the web addresses of a document into links and takes the link off text that is no
// longer an address.
class QTextDocument;

namespace richtext {

// Addresses start with "http://", "https://" or "www." (any case) at the start of a word and
// run to the next blank. They become blue underlined anchors ("www." ones pointing to
// "http://www..."). Anchors whose text is no longer such an address lose the link, the
// underline and the colour. Returns whether anything changed.
bool MarkLinks(QTextDocument& doc);

} // namespace richtext
