#pragma once
// A text document that loads nothing from outside. HTML from a peer or from the clipboard may
// name pictures by file path or web address; here only our own compiled-in pictures (names
// under "qrc:/richtext/") answer, and pictures are drawn only from what the document answers,
// never looked up by their name elsewhere.
#include <QTextDocument>

class QUrl;

namespace richtext {

class Document : public QTextDocument {
    Q_OBJECT
public:
    explicit Document(QObject* parent = nullptr);

    // True for the names of our own pictures.
    static bool IsInternalName(const QUrl& name);

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    void installImageHandler();
};

} // namespace richtext
