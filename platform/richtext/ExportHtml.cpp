#include "ExportHtml.h"

#include <QString>
#include <QStringEncoder>
#include <QTextDocument>

namespace richtext {

namespace {

// Appends text as UTF-8 with every line end written as CR LF, through a small buffer so that
// only the output grows.
void appendLines(std::string& out, QStringEncoder& encoder, QStringView text) {
    constexpr qsizetype Chunk = 1024;
    char buffer[Chunk * 3 + 2];
    while (!text.isEmpty()) {
        const QStringView piece = text.left(Chunk);
        const qsizetype nl = piece.indexOf(u'\n');
        const QStringView line = nl < 0 ? piece : piece.left(nl);
        char* end = encoder.appendToBuffer(buffer, line);
        if (nl >= 0) {
            *end++ = '\r';
            *end++ = '\n';
        }
        out.append(buffer, size_t(end - buffer));
        text = text.mid(line.size() + (nl >= 0 ? 1 : 0));
    }
}

} // namespace

std::string ExportHtml(const QTextDocument& doc, const QString& title) {
    const QString html = doc.toHtml();
    // Qt writes one "<body" tag after its head and closes with "</body></html>"; the text in
    // between is escaped, so neither can occur inside it.
    const qsizetype bodyOpen = html.indexOf(QLatin1String("<body"));
    const qsizetype bodyClose = html.lastIndexOf(QLatin1String("</body>"));
    const bool hasBody = bodyOpen >= 0 && bodyClose > bodyOpen;

    QString head = hasBody ? html.left(bodyOpen) : QString();
    const qsizetype titleOpen = head.indexOf(QLatin1String("<title>"));
    if (titleOpen >= 0) {
        const qsizetype titleClose = head.indexOf(QLatin1String("</title>"), titleOpen);
        if (titleClose >= 0)
            head.remove(titleOpen, titleClose + 8 - titleOpen);
    }
    const QString titleTag = QLatin1String("<title>") + title.toHtmlEscaped() + QLatin1String("</title>");
    const qsizetype headOpen = head.indexOf(QLatin1String("<head>"));
    if (headOpen >= 0)
        head.insert(headOpen + 6, titleTag);
    else
        head = QLatin1String("<html><head><meta charset=\"utf-8\" />") + titleTag + QLatin1String("</head>");

    QStringEncoder encoder(QStringEncoder::Utf8);
    std::string out;
    out.reserve(size_t(html.size()) + size_t(html.size()) / 16 + 256);
    appendLines(out, encoder, head);
    out += "<BODY";
    if (hasBody)
        appendLines(out, encoder, QStringView(html).mid(bodyOpen + 5, bodyClose - bodyOpen - 5));
    else
        out += ">";
    out += "</BODY></html>\r\n";
    return out;
}

} // namespace richtext
