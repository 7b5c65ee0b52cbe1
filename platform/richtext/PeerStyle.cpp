#include "PeerStyle.h"

#include "HtmlElements.h"
#include "HtmlEntities.h"

#include <QColor>

#include <algorithm>
#include <initializer_list>

namespace richtext {

namespace {

constexpr int BoldFrom = 600;
// The HTML font sizes 1 to 7, of which 3 is the normal size.
constexpr int SmallestFontSize = 1;
constexpr int LargestFontSize = 7;
constexpr int NormalFontSize = 3;
// Font names longer than this are no font of the composer's.
constexpr qsizetype MaxFamilyName = 64;

using HtmlElements::IsOneOf;

std::optional<Qt::Alignment> alignmentOf(QStringView value) {
    const QString v = value.trimmed().toString().toLower();
    if (v == u"left")
        return Qt::AlignLeft;
    if (v == u"right")
        return Qt::AlignRight | Qt::AlignAbsolute;
    if (v == u"center" || v == u"middle")
        return Qt::AlignHCenter;
    if (v == u"justify")
        return Qt::AlignJustify;
    return std::nullopt;
}

void setColor(QTextCharFormat& chars, QStringView value) {
    const QColor color = QColor::fromString(value.trimmed());
    if (color.isValid())
        chars.setForeground(color);
}

void setFamily(QTextCharFormat& chars, QStringView value) {
    // The first name of a list, without its quotes.
    QStringView family = value.left(value.indexOf(u',') < 0 ? value.size() : value.indexOf(u',')).trimmed();
    if (family.size() >= 2 && (family.front() == u'\'' || family.front() == u'"') &&
        family.back() == family.front())
        family = family.mid(1, family.size() - 2).trimmed();
    if (!family.isEmpty() && family.size() <= MaxFamilyName)
        chars.setFontFamilies(QStringList{family.toString()});
}

void setWeight(QTextCharFormat& chars, QStringView value) {
    const QString v = value.trimmed().toString().toLower();
    bool number = false;
    const int weight = v.toInt(&number);
    if (number)
        chars.setFontWeight(weight >= BoldFrom ? QFont::Bold : QFont::Normal);
    else if (v == u"bold" || v == u"bolder")
        chars.setFontWeight(QFont::Bold);
    else if (v == u"normal" || v == u"lighter")
        chars.setFontWeight(QFont::Normal);
}

void setFontSize(QTextCharFormat& chars, QStringView value) {
    const QStringView v = value.trimmed();
    const bool points = v.endsWith(u"pt", Qt::CaseInsensitive);
    const bool pixels = v.endsWith(u"px", Qt::CaseInsensitive);
    if (!points && !pixels)
        return;
    bool ok = false;
    const qreal size = v.chopped(2).trimmed().toDouble(&ok);
    if (!ok)
        return;
    if (points && size >= PeerStyle::MinPointSize && size <= PeerStyle::MaxPointSize) {
        chars.clearProperty(QTextFormat::FontPixelSize);
        chars.setFontPointSize(size);
    } else if (pixels && size >= PeerStyle::MinPixelSize && size <= PeerStyle::MaxPixelSize) {
        chars.clearProperty(QTextFormat::FontPointSize);
        chars.setProperty(QTextFormat::FontPixelSize, int(size));
    }
}

// "<font size>": 1 to 7, or relative to 3 with a sign.
void setHtmlFontSize(QTextCharFormat& chars, QStringView value) {
    QStringView v = value.trimmed();
    const bool relative = v.startsWith(u'+') || v.startsWith(u'-');
    bool ok = false;
    int size = v.toInt(&ok);
    if (!ok)
        return;
    if (relative)
        size += NormalFontSize;
    size = std::clamp(size, SmallestFontSize, LargestFontSize);
    chars.setProperty(QTextFormat::FontSizeAdjustment, size - NormalFontSize);
}

// "0", "0px", "0pt" and the like; a margin list of zeros too.
bool isZeroLength(QStringView value) {
    for (QStringView part : value.tokenize(u' ', Qt::SkipEmptyParts)) {
        while (!part.isEmpty() && part.back().isLetter())
            part.chop(1);
        bool ok = false;
        if (part.toDouble(&ok) != 0 || !ok)
            return false;
    }
    return !value.trimmed().isEmpty();
}

void applyDeclaration(PeerStyle& style, QStringView property, QStringView value) {
    QTextCharFormat& chars = style.chars;
    const QString v = value.trimmed().toString().toLower();
    if (property == u"font-weight") {
        setWeight(chars, value);
    } else if (property == u"font-style") {
        if (v == u"italic" || v == u"oblique")
            chars.setFontItalic(true);
        else if (v == u"normal")
            chars.setFontItalic(false);
    } else if (property == u"text-decoration") {
        chars.setFontUnderline(v.contains(u"underline"));
        chars.setFontStrikeOut(v.contains(u"line-through"));
    } else if (property == u"color") {
        setColor(chars, value);
    } else if (property == u"font-family") {
        setFamily(chars, value);
    } else if (property == u"font-size") {
        setFontSize(chars, value);
    } else if (property == u"text-align") {
        if (const std::optional<Qt::Alignment> a = alignmentOf(value))
            style.align = a;
    } else if (property == u"white-space") {
        style.whiteSpace = v.startsWith(u"pre") && v != u"pre-line" ? PeerStyle::WhiteSpace::Keep
                                                                    : PeerStyle::WhiteSpace::Collapse;
    } else if (property == u"margin-top" || property == u"margin-bottom" || property == u"margin") {
        const bool none = isZeroLength(v);
        style.noTopMargin = property == u"margin-bottom" ? style.noTopMargin : none;
        style.noBottomMargin = property == u"margin-top" ? style.noBottomMargin : none;
    } else if (property == u"-qt-paragraph-type") {
        style.emptyParagraph = v == u"empty";
    }
}

void applyStyleAttribute(PeerStyle& style, QStringView css) {
    for (QStringView declaration : css.tokenize(u';')) {
        const qsizetype colon = declaration.indexOf(u':');
        if (colon <= 0)
            continue;
        const QString property = declaration.left(colon).trimmed().toString().toLower();
        applyDeclaration(style, property, declaration.mid(colon + 1));
    }
}

} // namespace

PeerStyle PeerStyle::Of(QStringView Name, const QList<HtmlScanner::Attribute>& Attributes) {
    PeerStyle style;
    if (IsOneOf(Name, {u"b", u"strong", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"th"}))
        style.chars.setFontWeight(QFont::Bold);
    else if (IsOneOf(Name, {u"i", u"em"}))
        style.chars.setFontItalic(true);
    else if (Name == u"u")
        style.chars.setFontUnderline(true);
    else if (IsOneOf(Name, {u"s", u"strike", u"del"}))
        style.chars.setFontStrikeOut(true);
    else if (Name == u"pre")
        style.whiteSpace = WhiteSpace::Keep;
    else if (Name == u"center")
        style.align = Qt::AlignHCenter;

    for (const HtmlScanner::Attribute& attribute : Attributes) {
        if (attribute.key == u"style") {
            applyStyleAttribute(style, DecodeEntities(attribute.value));
            continue;
        }
        const QString value = DecodeEntities(attribute.value);
        if (attribute.key == u"align") {
            if (const std::optional<Qt::Alignment> a = alignmentOf(value))
                style.align = a;
        } else if (Name == u"font" && attribute.key == u"color")
            setColor(style.chars, value);
        else if (Name == u"font" && attribute.key == u"face")
            setFamily(style.chars, value);
        else if (Name == u"font" && attribute.key == u"size")
            setHtmlFontSize(style.chars, value);
    }
    return style;
}

} // namespace richtext
