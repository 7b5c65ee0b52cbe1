#pragma once
// A document written out as one HTML document for the message body.
#include <string>

class QString;
class QTextDocument;

namespace richtext {

// UTF-8 HTML with the given title, CR LF line ends and the body element written in capitals,
// "<BODY ...>" ... "</BODY>": readers of message bodies look for those exact marks.
std::string ExportHtml(const QTextDocument& doc, const QString& title);

} // namespace richtext
