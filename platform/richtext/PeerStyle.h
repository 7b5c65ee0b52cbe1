#pragma once
// What a peer's element may change of the text shown: the formats our own composer makes and
// nothing else. Bold, italic, underline, strike-out, colour, font face, font size within the
// composer's range, alignment and how white space is kept. No length of the peer's (margins,
// line height, widths, heights, indents, spacing, positions) is ever read.
#include "HtmlScanner.h"

#include <QTextCharFormat>

#include <optional>

namespace richtext {

struct PeerStyle {
    enum class WhiteSpace { Inherit, Collapse, Keep };

    QTextCharFormat chars;              // only the properties above
    std::optional<Qt::Alignment> align; // for the paragraphs inside
    WhiteSpace whiteSpace = WhiteSpace::Inherit;
    bool emptyParagraph = false; // our own writer's mark of a paragraph kept empty
    // Margins set to nothing, as our composer writes its paragraphs; any other margin is not
    // the peer's to choose.
    bool noTopMargin = false;
    bool noBottomMargin = false;

    // The font sizes the composer offers; any other size is dropped.
    static constexpr qreal MinPointSize = 6;
    static constexpr qreal MaxPointSize = 72;
    static constexpr qreal MinPixelSize = 8;
    static constexpr qreal MaxPixelSize = 96;

    // The style an element's name and attributes ask for (its style attribute read for the
    // allowed properties only).
    static PeerStyle Of(QStringView Name, const QList<HtmlScanner::Attribute>& Attributes);
};

} // namespace richtext
