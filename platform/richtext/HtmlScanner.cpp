#include "HtmlScanner.h"

#include <algorithm>

namespace richtext {

namespace {

const QString CommentEnd = QStringLiteral("-->");

} // namespace

void HtmlScanner::eatSpace() {
    while (pos_ < html_.size() && html_[pos_].isSpace())
        ++pos_;
}

QStringView HtmlScanner::word(bool& hasEntity, bool quoted) {
    const qsizetype size = html_.size();
    if (quoted && (at(u'"') || at(u'\''))) {
        // Where Qt may read text instead, a quote swallows nothing beyond that part.
        const qsizetype end = quoteLimit_;
        const QChar quote = html_[pos_++];
        const qsizetype start = pos_;
        for (; pos_ < end && html_[pos_] != quote; ++pos_)
            hasEntity = hasEntity || html_[pos_] == u'&';
        const QStringView quoted = html_.mid(start, pos_ - start);
        if (pos_ < end && html_[pos_] == quote)
            ++pos_;
        return quoted;
    }
    const qsizetype start = pos_;
    while (pos_ < size) {
        const QChar c = html_[pos_];
        if (c == u'>' || c == u'<' || c == u'=' || c.isSpace() ||
            (c == u'/' && pos_ + 1 < size && html_[pos_ + 1] == u'>'))
            break;
        hasEntity = hasEntity || c == u'&';
        ++pos_;
    }
    return html_.mid(start, pos_ - start);
}

bool HtmlScanner::endTag() {
    const qsizetype end = html_.indexOf(u'>', pos_);
    const qsizetype stop = end < 0 ? html_.size() : end;
    // Qt reads the tag up to its ">", closing the element at once when a "/" comes on the way.
    const bool slash = html_.mid(pos_, stop - pos_).contains(u'/');
    const qsizetype next = html_.indexOf(u'<', pos_);
    if (next >= 0 && next < stop) {
        uncertainUntil_ = std::max(uncertainUntil_, end < 0 ? html_.size() : end + 1);
        pos_ = next;
    } else {
        pos_ = end < 0 ? html_.size() : end + 1;
    }
    return slash;
}

bool HtmlScanner::openTagRest(QList<Attribute>& attributes) {
    // Attributes: a key, and after "=" a value; an empty key ends them.
    while (pos_ < html_.size()) {
        eatSpace();
        if (at(u'>') || at(u'/'))
            break;
        Attribute attribute;
        const QStringView key = word(attribute.keyHasEntity);
        if (key.isEmpty())
            break;
        attribute.key = key.toString().toLower();
        attribute.value = u"1";
        eatSpace();
        if (at(u'=')) {
            ++pos_;
            eatSpace();
            attribute.value = word(attribute.valueHasEntity);
        }
        attributes.append(std::move(attribute));
    }
    return endTag();
}

HtmlScanner::Token HtmlScanner::next() {
    Token token;
    if (pos_ >= html_.size())
        return token;
    if (html_[pos_] != u'<') {
        const qsizetype start = pos_;
        const qsizetype found = html_.indexOf(u'<', pos_);
        pos_ = found < 0 ? html_.size() : found;
        token.kind = Kind::Text;
        token.text = html_.mid(start, pos_ - start);
        return token;
    }
    token.uncertain = pos_ < uncertainUntil_;
    quoteLimit_ = token.uncertain ? uncertainUntil_ : html_.size();
    ++pos_;
    eatSpace();
    if (at(u'!')) {
        ++pos_;
        token.kind = Kind::Skipped;
        // A comment hides what Qt reads only where Qt surely reads it as one.
        if (!token.uncertain && html_.mid(pos_).startsWith(u"--")) {
            const qsizetype end = html_.indexOf(CommentEnd, pos_ + 2);
            pos_ = end < 0 ? html_.size() : end + CommentEnd.size();
        } else {
            endTag();
        }
        return token;
    }
    const bool closing = at(u'/');
    if (closing)
        ++pos_;
    // A quote in a tag's name makes it any element to us, and its attributes unknown: no quote
    // in them hides what follows.
    const QStringView name = word(token.anyName, false);
    const bool quotedName = name.contains(u'"') || name.contains(u'\'');
    token.anyName = token.anyName || quotedName;
    lowered_ = name.toString().toLower();
    token.text = lowered_;
    token.kind = closing ? Kind::Close : Kind::Open;
    // A tag without a name may be text to Qt: no quote after it hides what follows either.
    if (closing || name.isEmpty() || quotedName)
        token.selfClosed = endTag() && !closing;
    else
        token.selfClosed = openTagRest(token.attributes);
    return token;
}

} // namespace richtext
