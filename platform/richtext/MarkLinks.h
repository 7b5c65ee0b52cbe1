#pragma once
// Turns the web addresses of a document into links and takes the link off text that is no
// longer an address.
#include <QString>

#include <vector>

class QTextDocument;

namespace richtext {

// Where a web address lies in a paragraph's text: from start up to end.
struct AddressSpan {
    int start = 0;
    int end = 0;
};

// The web addresses of one paragraph's text, as MarkLinks finds them.
std::vector<AddressSpan> FindAddresses(const QString& Text);

// Addresses start with "http://", "https://" or "www." (any case) at the start of a word and
// run to the next blank or picture. They become blue underlined anchors ("www." ones pointing to
// "http://www..."). Anchors whose text is no longer such an address lose the link, the
// underline and the colour. Returns whether anything changed.
bool MarkLinks(QTextDocument& doc);

} // namespace richtext
