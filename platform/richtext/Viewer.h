#pragma once
// A read-only rich-text viewer for message bodies, which are peer text: both HTML and plain
// text are written into its Document by PeerText, so no picture, style sheet or page is loaded
// from a file or the network and no peer length reaches layout; emoticon codes become their
// pictures on the way. Long words wrap anywhere: what is copied or dragged holds none of the
// places to wrap made in them. Links are reported, never followed here.
#include "DisplayBounds.h"
#include "Emoticons.h"

#include <QTextBrowser>

#include <string_view>

namespace richtext {

class Document;

class Viewer : public QTextBrowser {
    Q_OBJECT
public:
    explicit Viewer(QWidget* parent = nullptr);

    Document* richDocument() const { return document_; }

    // The codes shown as pictures in what is appended from now on: at each place the first
    // code of the list written there, without regard to case.
    void setEmoticons(EmoticonCodes codes) { emoticons_ = std::move(codes); }
    // How much of what is appended from now on is shown: a peer's text to DisplayBounds' own
    // bound, the user's own to DisplayBounds::OwnBound.
    void setOwnText(bool own) { limit_ = own ? DisplayBounds::OwnBound : DisplayBounds::Bound{}; }

    // Appends an HTML body at the end, rebuilt (PeerText::WriteHtml).
    void appendHtml(const QString& html);
    // Appends plain text at the end, one paragraph per line (CR LF, LF or CR), cut when too long.
    void appendPlainText(const QString& text);
    // The same for UTF-8 bodies, of which only what is shown is decoded.
    void appendHtmlUtf8(std::string_view html);
    void appendPlainTextUtf8(std::string_view text);
    // Turns web addresses into links (as the composer does); true when anything changed.
    bool markLinks();

    // The selected text as QTextCursor::selectedText gives it, as the body wrote it.
    QString selectedText() const;

signals:
    // A link was clicked; the owner decides whether and how it opens.
    void linkClicked(const QUrl& link);

protected:
    QVariant loadResource(int type, const QUrl& name) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    Document* document_;
    EmoticonCodes emoticons_;
    DisplayBounds::Bound limit_;
};

} // namespace richtext
