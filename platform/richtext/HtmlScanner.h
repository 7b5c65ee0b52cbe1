#pragma once
// Splits HTML into text runs, opening and closing tags and skipped parts, with the same
// lenient rules as Qt's own HTML parser: a tag begins at any "<", its name may follow white
// space, its attributes end where Qt's do, the rest of a tag and a "<!...>" part
// end at the first ">", a comment at "-->". Where a "<" comes before that ">", it is read as
// a tag too, and a closing tag read there is marked uncertain: Qt may see either; there no
// quote or comment hides what comes after that ">". It builds nothing and reads each
// character about once.
#include <QList>
#include <QString>
#include <QStringView>

namespace richtext {

class HtmlScanner {
public:
    enum class Kind { End, Text, Open, Close, Skipped };

    struct Attribute {
        QString key; // in lower case
        QStringView value;
        // Qt decodes entities in both: such a key may be any key, such a value any value.
        bool keyHasEntity = false;
        bool valueHasEntity = false;
    };

    struct Token {
        Kind kind = Kind::End;
        // Text: the run as written. Open and Close: the tag's name in lower case.
        QStringView text;
        // The name holds an entity, which Qt decodes: it may stand for any element.
        bool anyName = false;
        // Open: the attributes as Qt reads them ("1" for a key without a value).
        QList<Attribute> attributes;
        // Open or Close: it lies where Qt may still be reading the tag before it.
        bool uncertain = false;
        // Open: a "/" before its ">", which makes Qt close the element at once.
        bool selfClosed = false;
    };

    explicit HtmlScanner(QStringView Html) : html_(Html) {}

    Token next();
    // Characters read so far.
    qsizetype position() const { return pos_; }

private:
    bool at(QChar c) const { return pos_ < html_.size() && html_[pos_] == c; }
    void eatSpace();
    // A word as Qt's parser reads it: quoted (where quotes count), or up to a space, "<", ">",
    // "=" or "/>".
    QStringView word(bool& hasEntity, bool quoted = true);
    // Ends a tag at its ">", or before a "<" that comes first; true when a "/" comes before
    // its ">".
    bool endTag();
    bool openTagRest(QList<Attribute>& attributes);

    QStringView html_;
    qsizetype pos_ = 0;
    qsizetype uncertainUntil_ = 0;
    qsizetype quoteLimit_ = 0;
    QString lowered_;
};

} // namespace richtext
