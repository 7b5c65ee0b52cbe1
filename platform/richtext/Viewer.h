#pragma once
// A read-only rich-text viewer for message bodies, which are peer text: HTML goes through Qt's
// parser into a Document, so no picture, style sheet or page is loaded from a file or the
// network; plain text shows as plain text. Both are bounded first (HtmlBound). Links are
// reported, never followed here.
#include <QTextBrowser>

#include <utility>
#include <vector>

namespace richtext {

class Document;

class Viewer : public QTextBrowser {
    Q_OBJECT
public:
    // A code typed for an emoticon and the strip's tile that shows it.
    using EmoticonCode = std::pair<QString, int>;

    explicit Viewer(QWidget* parent = nullptr);

    Document* richDocument() const { return document_; }

    // Appends an HTML body at the end; one beyond the bounds of layout as its plain text.
    void appendHtml(const QString& html);
    // Appends plain text at the end, one paragraph per line (CR LF, LF or CR), cut when too long.
    void appendPlainText(const QString& text);
    // Turns web addresses into links (as the composer does); true when anything changed.
    bool markLinks();
    // Replaces every occurrence of each code, in the order given and without regard to case,
    // by the picture of its tile. Returns how many were replaced.
    int showEmoticons(const std::vector<EmoticonCode>& codes);

signals:
    // A link was clicked; the owner decides whether and how it opens.
    void linkClicked(const QUrl& link);

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    Document* document_;
};

} // namespace richtext
