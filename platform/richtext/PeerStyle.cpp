/*
 * Turns one element's name and scanned attributes into a PeerStyle: character format, alignment,
 * list style, white-space handling, margins and heading level. PeerStyle::Of first applies the
 * look Qt gives the element itself, then each attribute and style declaration in order, so a later
 * one overrides an earlier one and the element's own look. Attribute values are entity-decoded
 * before reading. A value that does not parse leaves what was set untouched. DefaultSpacing, Space
 * and Weight are separate helpers for the space around elements and how heavily a format's font
 * size counts.
 */
#include "PeerStyle.h"

#include "HtmlElements.h"
#include "HtmlEntities.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <span>

namespace richtext {

namespace {

// A numeric font-weight of 600 or more reads as bold, anything below it as normal.
constexpr int BoldFrom = 600;
// The alpha of "rgba()" is a fraction up to this, else a value out of 255.
constexpr qreal LargestAlphaFraction = 1;
// The top of each rgb channel, and the alpha of a colour given without one.
constexpr int Opaque = 255;
// The HTML font sizes 1 to 7, of which 3 is the normal size.
constexpr int SmallestFontSize = 1;
constexpr int LargestFontSize = 7;
constexpr int NormalFontSize = 3;
// Font names longer than this are no font of the composer's.
constexpr qsizetype MaxFamilyName = 64;

using HtmlElements::IsOneOf;

// The look Qt gives h1 to h5 (h6 has none): their size steps from the normal size, and the space
// above and below them.
constexpr int HeadingSizeSteps[] = {3, 2, 1, 0, -1};
// One pair per heading, in the order of HeadingSizeSteps: h1 gets 18 above and 12 below.
constexpr PeerStyle::Spacing HeadingSpacing[] = {{18, 12}, {16, 12}, {14, 12}, {12, 12}, {12, 4}};

// 0 to 5 for h1 to h6, else -1.
qsizetype headingIndex(QStringView name) {
    constexpr int Headings = 6;
    // Only "h" followed by one digit counts: "h3" gives 2, while "h7" and "h10" give -1.
    const int level = name.size() == 2 && name[0] == u'h' ? name[1].digitValue() : -1;
    return level >= 1 && level <= Headings ? level - 1 : -1;
}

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
    // An unknown word gives nothing, so the callers keep the alignment already set.
    return std::nullopt;
}

// "rgb(r, g, b)" or "rgba(r, g, b, alpha)", as Qt's own parser reads them.
QColor functionalColor(QStringView value) {
    const bool alpha = value.startsWith(u"rgba(");
    if ((!alpha && !value.startsWith(u"rgb(")) || !value.endsWith(u')'))
        return {};
    // "rgba(1,2,3,0.5)" leaves "1,2,3,0.5", which must split into exactly four parts (three for
    // rgb).
    const QStringView inside = value.sliced(alpha ? 5 : 4).chopped(1);
    const QList<QStringView> parts = inside.split(u',');
    if (parts.size() != (alpha ? 4 : 3))
        return {};
    int rgb[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        rgb[i] = parts[i].trimmed().toInt(&ok);
        // A channel must be a whole number from 0 to 255; "12.5" or "300" makes the function give
        // an invalid colour, and colorOf then tries QColor::fromString.
        if (!ok || rgb[i] < 0 || rgb[i] > Opaque)
            return {};
    }
    int a = Opaque;
    // An alpha up to 1 is a fraction: 0.5 gives int(127.5) = 127. Above 1 it counts out of 255 and
    // is capped there, so 300 gives 255.
    if (alpha) {
        bool ok = false;
        const qreal given = parts[3].trimmed().toDouble(&ok);
        if (!ok || std::isnan(given) || given < 0)
            return {};
        // Clamped before the cast: a value past int's range has none.
        a = int(given <= LargestAlphaFraction ? given * Opaque : std::min<qreal>(given, Opaque));
    }
    return QColor(rgb[0], rgb[1], rgb[2], a);
}

QColor colorOf(QStringView value) {
    const QStringView v = value.trimmed();
    const QColor functional = functionalColor(v);
    // Anything not in functional form, such as "#ff0000" or "red", is left to QColor::fromString.
    return functional.isValid() ? functional : QColor::fromString(v);
}

void setColor(QTextCharFormat& chars, QStringView value) {
    const QColor color = colorOf(value);
    // An unreadable colour leaves the foreground as it was.
    if (color.isValid())
        chars.setForeground(color);
}

// The colour of "background-color", or of "background" when it names one and no picture (Qt
// then takes no colour).
void setBackground(QTextCharFormat& chars, QStringView value, bool shorthand) {
    // A shorthand that holds a picture sets no colour, as in Qt.
    if (shorthand && value.contains(u"url(", Qt::CaseInsensitive))
        return;
    // The whole value is tried first, so a plain colour needs no splitting.
    QColor color = colorOf(value);
    // The shorthand's other words (repeat, position) stand beside the colour.
    for (qsizetype start = 0, depth = 0, i = 0; shorthand && !color.isValid() && i <= value.size(); ++i) {
        // The index runs one past the end to close the last word. Blanks inside brackets do not
        // split, so "rgb(1, 2, 3)" stays whole; "no-repeat red" tries "no-repeat" and then "red".
        const bool end = i == value.size();
        if (!end && value[i] == u'(')
            ++depth;
        else if (!end && value[i] == u')')
            --depth;
        else if (end || (depth == 0 && value[i].isSpace())) {
            color = colorOf(value.sliced(start, i - start));
            start = i + 1;
        }
    }
    if (color.isValid())
        chars.setBackground(color);
}

void setFamily(QTextCharFormat& chars, QStringView value) {
    // The first name of a list, without its quotes.
    QStringView family = value.left(value.indexOf(u',') < 0 ? value.size() : value.indexOf(u',')).trimmed();
    // Matching quotes are dropped: "'Arial', sans-serif" gives Arial.
    if (family.size() >= 2 && (family.front() == u'\'' || family.front() == u'"') &&
        family.back() == family.front())
        family = family.mid(1, family.size() - 2).trimmed();
    // An empty name, or one longer than MaxFamilyName, sets no family.
    if (!family.isEmpty() && family.size() <= MaxFamilyName)
        chars.setFontFamilies(QStringList{family.toString()});
}

void setWeight(QTextCharFormat& chars, QStringView value) {
    const QString v = value.trimmed().toString().toLower();
    bool number = false;
    const int weight = v.toInt(&number);
    // A number is judged against BoldFrom. Any word other than the four known ones changes
    // nothing.
    if (number)
        chars.setFontWeight(weight >= BoldFrom ? QFont::Bold : QFont::Normal);
    else if (v == u"bold" || v == u"bolder")
        chars.setFontWeight(QFont::Bold);
    else if (v == u"normal" || v == u"lighter")
        chars.setFontWeight(QFont::Normal);
}

// The size words Qt reads, from "small" (one step below normal) to "xx-large".
std::optional<int> sizeAdjustmentOf(QStringView word) {
    constexpr int SmallStep = -1;
    int step = SmallStep;
    // Steps count up from -1: small -1, medium 0, large 1, x-large 2, xx-large 3; case is ignored.
    for (const char16_t* name : {u"small", u"medium", u"large", u"x-large", u"xx-large"}) {
        if (word.compare(QStringView(name), Qt::CaseInsensitive) == 0)
            return step;
        ++step;
    }
    return std::nullopt;
}

void setFontSize(QTextCharFormat& chars, QStringView value) {
    const QStringView v = value.trimmed();
    if (const std::optional<int> step = sizeAdjustmentOf(v)) {
        // A size word sets only the relative adjustment and returns; any point or pixel size set
        // earlier stays.
        chars.setProperty(QTextFormat::FontSizeAdjustment, *step);
        return;
    }
    const bool points = v.endsWith(u"pt", Qt::CaseInsensitive);
    const bool pixels = v.endsWith(u"px", Qt::CaseInsensitive);
    if (!points && !pixels)
        return;
    bool ok = false;
    // The unit is cut off by chopping its two letters: "12pt" leaves "12".
    const qreal size = v.chopped(2).trimmed().toDouble(&ok);
    if (!ok)
        return;
    // Sizes outside PeerStyle's bounds are ignored. Setting one kind clears the other, so only one
    // is in effect. Pixel sizes are cut to whole numbers: 12.7px gives 12.
    if (points && size >= PeerStyle::MinPointSize && size <= PeerStyle::MaxPointSize) {
        chars.clearProperty(QTextFormat::FontPixelSize);
        chars.setFontPointSize(size);
    } else if (pixels && size >= PeerStyle::MinPixelSize && size <= PeerStyle::MaxPixelSize) {
        chars.clearProperty(QTextFormat::FontPointSize);
        chars.setProperty(QTextFormat::FontPixelSize, int(size));
    }
}

// A whole number with an optional sign, held within -Limit to Limit however many digits it has.
std::optional<int> clampedInteger(QStringView value, int limit) {
    const bool negative = value.startsWith(u'-');
    const QStringView digits = value.startsWith(u'+') || negative ? value.sliced(1) : value;
    if (digits.isEmpty())
        return std::nullopt;
    int magnitude = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Clamping at each digit keeps the magnitude at most limit, so "99999999999" with limit 7
        // gives 7 and cannot overflow.
        magnitude = std::min(limit, magnitude * 10 + c.digitValue());
    }
    return negative ? -magnitude : magnitude;
}

// "<font size>": 1 to 7, or relative to 3 with a sign.
void setHtmlFontSize(QTextCharFormat& chars, QStringView value) {
    QStringView v = value.trimmed();
    const bool relative = v.startsWith(u'+') || v.startsWith(u'-');
    // Held within the sizes before the normal size is added to it.
    const std::optional<int> given = clampedInteger(v, LargestFontSize);
    if (!given)
        return;
    int size = *given;
    // A sign makes the size relative to 3. "+2" gives 5. "-5" gives -2, which the clamp lifts to
    // 1. "9" is held at 7. The stored adjustment is the size minus 3, from -2 to 4.
    if (relative)
        size += NormalFontSize;
    size = std::clamp(size, SmallestFontSize, LargestFontSize);
    chars.setProperty(QTextFormat::FontSizeAdjustment, size - NormalFontSize);
}

// "0", "0px", "0pt" and the like; a margin list of zeros too.
bool isZeroLength(QStringView value) {
    // Each blank-separated part loses its trailing letters ("0px" becomes "0") and must read as 0.
    // "auto" leaves an empty part, which fails, and "0 5px" fails on "5".
    for (QStringView part : value.tokenize(u' ', Qt::SkipEmptyParts)) {
        while (!part.isEmpty() && part.back().isLetter())
            part.chop(1);
        bool ok = false;
        if (part.toDouble(&ok) != 0 || !ok)
            return false;
    }
    // A blank value has no parts, and this line keeps it from counting as zero.
    return !value.trimmed().isEmpty();
}

using ListStyle = QTextListFormat::Style;

struct ListStyleName {
    const char16_t* name;
    ListStyle style;
};

// The list styles of "list-style-type".
constexpr ListStyleName ListStyleNames[] = {{u"disc", ListStyle::ListDisc},
                                            {u"circle", ListStyle::ListCircle},
                                            {u"square", ListStyle::ListSquare},
                                            {u"decimal", ListStyle::ListDecimal},
                                            {u"lower-alpha", ListStyle::ListLowerAlpha},
                                            {u"upper-alpha", ListStyle::ListUpperAlpha},
                                            {u"lower-roman", ListStyle::ListLowerRoman},
                                            {u"upper-roman", ListStyle::ListUpperRoman},
                                            {u"none", ListStyle::ListStyleUndefined}};
// The numberings of a list's "type" attribute, whose case counts.
constexpr ListStyleName ListTypeNumbers[] = {{u"1", ListStyle::ListDecimal},
                                             {u"a", ListStyle::ListLowerAlpha},
                                             {u"A", ListStyle::ListUpperAlpha},
                                             {u"i", ListStyle::ListLowerRoman},
                                             {u"I", ListStyle::ListUpperRoman}};

// The match is exact and keeps case; listStyleOf lower-cases first, where case does not count.
std::optional<ListStyle> listStyleNamed(QStringView value, std::span<const ListStyleName> names) {
    for (const ListStyleName& named : names)
        if (value == QStringView(named.name))
            return named.style;
    return std::nullopt;
}

std::optional<ListStyle> listStyleOf(QStringView value) {
    return listStyleNamed(value.trimmed().toString().toLower(), ListStyleNames);
}

// The "type" attribute of a list: a numbering or a bullet's name.
std::optional<ListStyle> listTypeOf(QStringView value) {
    // Numberings keep their case, so "a" and "A" differ. Any other value counts only when it names
    // one of the three bullets, such as "square".
    if (const std::optional<ListStyle> numbers = listStyleNamed(value.trimmed(), ListTypeNumbers))
        return numbers;
    const std::optional<ListStyle> bullet = listStyleOf(value);
    if (bullet == ListStyle::ListDisc || bullet == ListStyle::ListCircle || bullet == ListStyle::ListSquare)
        return bullet;
    return std::nullopt;
}

PeerStyle::Margin marginOf(QStringView value) {
    return isZeroLength(value) ? PeerStyle::Margin::None : PeerStyle::Margin::Some;
}

void applyDeclaration(PeerStyle& style, QStringView property, QStringView value) {
    QTextCharFormat& chars = style.chars;
    // The property arrives trimmed and lower-cased. v serves word matching, while colours,
    // families and sizes are read from the value as given.
    const QString v = value.trimmed().toString().toLower();
    if (property == u"font-weight") {
        setWeight(chars, value);
    } else if (property == u"font-style") {
        if (v == u"italic" || v == u"oblique")
            chars.setFontItalic(true);
        else if (v == u"normal")
            chars.setFontItalic(false);
    } else if (property == u"text-decoration") {
        // Both flags are replaced: "underline" alone turns strike-out off, and "none" turns both
        // off.
        chars.setFontUnderline(v.contains(u"underline"));
        chars.setFontStrikeOut(v.contains(u"line-through"));
    } else if (property == u"color") {
        setColor(chars, value);
    } else if (property == u"background-color" || property == u"background") {
        setBackground(chars, value, property == u"background");
    } else if (property == u"vertical-align") {
        if (v == u"super")
            chars.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (v == u"sub")
            chars.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        else if (v == u"baseline")
            chars.setVerticalAlignment(QTextCharFormat::AlignNormal);
    } else if (property == u"list-style-type" || property == u"list-style") {
        if (const std::optional<ListStyle> list = listStyleOf(value))
            style.listStyle = list;
    } else if (property == u"font-family") {
        setFamily(chars, value);
    } else if (property == u"font-size") {
        setFontSize(chars, value);
    } else if (property == u"text-align") {
        if (const std::optional<Qt::Alignment> a = alignmentOf(value))
            style.align = a;
    } else if (property == u"white-space") {
        // "pre" and "pre-wrap" keep white space; "pre-line", "normal" and any other value collapse
        // it.
        style.whiteSpace = v.startsWith(u"pre") && v != u"pre-line" ? PeerStyle::WhiteSpace::Keep
                                                                    : PeerStyle::WhiteSpace::Collapse;
    } else if (property == u"margin-top" || property == u"margin-bottom" || property == u"margin") {
        // "margin" sets both sides, while the one-sided properties keep the other side. Only
        // all-zero values give None: "0px 0" gives None, "0 4px" gives Some.
        const PeerStyle::Margin set = marginOf(v);
        style.topMargin = property == u"margin-bottom" ? style.topMargin : set;
        style.bottomMargin = property == u"margin-top" ? style.bottomMargin : set;
    } else if (property == u"-qt-paragraph-type") {
        // Any other value turns emptyParagraph off.
        style.emptyParagraph = v == u"empty";
    }
}

void applyStyleAttribute(PeerStyle& style, QStringView css) {
    for (QStringView declaration : css.tokenize(u';')) {
        const qsizetype colon = declaration.indexOf(u':');
        // A declaration without a ":", or with nothing before it, is skipped: "color:red;;bold"
        // applies only the colour.
        if (colon <= 0)
            continue;
        const QString property = declaration.left(colon).trimmed().toString().toLower();
        applyDeclaration(style, property, declaration.mid(colon + 1));
    }
}

} // namespace

PeerStyle PeerStyle::Of(QStringView Name, const QList<HtmlScanner::Attribute>& Attributes) {
    PeerStyle style;
    // The heading look comes first, or the single look of a known element; the attributes below
    // may then override it.
    const qsizetype heading = headingIndex(Name);
    if (heading >= 0) {
        // h6 still gets its level, though no look of its own.
        style.headingLevel = int(heading) + 1;
        // Qt gives the smallest heading no look of its own.
        if (heading < qsizetype(std::size(HeadingSizeSteps))) {
            style.chars.setFontWeight(QFont::Bold);
            style.chars.setProperty(QTextFormat::FontSizeAdjustment, HeadingSizeSteps[heading]);
        }
    } else if (IsOneOf(Name, {u"b", u"strong", u"th"}))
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
    else if (Name == u"sup")
        style.chars.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (Name == u"sub")
        style.chars.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    else if (Name == u"ol")
        style.listStyle = QTextListFormat::ListDecimal;
    else if (Name == u"ul")
        style.listStyle = QTextListFormat::ListDisc;

    for (const HtmlScanner::Attribute& attribute : Attributes) {
        if (attribute.key == u"style") {
            // The value is decoded before splitting, so an encoded ";" or ":" also separates
            // declarations.
            applyStyleAttribute(style, DecodeEntities(attribute.value));
            continue;
        }
        const QString value = DecodeEntities(attribute.value);
        // "align" applies to any element. color, face and size apply only to font, and type only
        // to ol and ul.
        if (attribute.key == u"align") {
            if (const std::optional<Qt::Alignment> a = alignmentOf(value))
                style.align = a;
        } else if (Name == u"font" && attribute.key == u"color")
            setColor(style.chars, value);
        else if (Name == u"font" && attribute.key == u"face")
            setFamily(style.chars, value);
        else if (Name == u"font" && attribute.key == u"size")
            setHtmlFontSize(style.chars, value);
        else if ((Name == u"ol" || Name == u"ul") && attribute.key == u"type") {
            if (const std::optional<ListStyle> list = listTypeOf(value))
                style.listStyle = list;
        }
    }
    // The page's own background is no highlight of its text.
    if (Name == u"body" || Name == u"html")
        style.chars.clearBackground();
    return style;
}

PeerStyle::Spacing PeerStyle::DefaultSpacing(QStringView Name) {
    // p and lists get ParagraphSpace on both sides and h1 to h5 take their pair; h6 and every
    // other element get a default Spacing.
    if (Name == u"p" || Name == u"ol" || Name == u"ul")
        return {ParagraphSpace, ParagraphSpace};
    const qsizetype heading = headingIndex(Name);
    if (heading >= 0 && heading < qsizetype(std::size(HeadingSpacing)))
        return HeadingSpacing[heading];
    return {};
}

qsizetype PeerStyle::Weight(const QTextCharFormat& Format) {
    // The larger of point size over CountedPointSize and pixel size over CountedPixelSize, at
    // least 1 and rounded up. A size 2.5 times the counted one weighs 3, and a format with neither
    // size weighs 1.
    qreal times = 1;
    if (Format.hasProperty(QTextFormat::FontPointSize))
        times = std::max(times, Format.fontPointSize() / CountedPointSize);
    if (Format.hasProperty(QTextFormat::FontPixelSize))
        times = std::max(times, Format.intProperty(QTextFormat::FontPixelSize) / CountedPixelSize);
    return qsizetype(std::ceil(times));
}

qreal PeerStyle::Space(Margin Set, qreal ByDefault) {
    switch (Set) {
    case Margin::None:
        return 0;
    case Margin::Some:
        // An element with no default space still gets ParagraphSpace when a margin is asked for;
        // Unset keeps the default.
        return ByDefault > 0 ? ByDefault : ParagraphSpace;
    case Margin::Unset:
        break;
    }
    return ByDefault;
}

} // namespace richtext
