#pragma once
// What a peer's element may change of the text shown: what our own composer's document can hold,
// typed or pasted, and nothing else. Bold, italic, underline, strike-out, colour, highlight, font
// face, font size within the composer's range, superscript and subscript, alignment, headings,
// lists and how white space is kept. No length of the peer's (margins, line height, widths,
// heights, indents, spacing, positions) is ever read: a paragraph's space is Qt's own for its
// element or none.
#include "HtmlScanner.h"

#include <QTextCharFormat>
#include <QTextListFormat>

#include <optional>

namespace richtext {

struct PeerStyle {
    enum class WhiteSpace { Inherit, Collapse, Keep };
    // A margin as the peer sets it: only whether it is nothing counts.
    enum class Margin { Unset, None, Some };

    // The space above and below an element's paragraphs.
    struct Spacing {
        qreal top = 0;
        qreal bottom = 0;
    };

    QTextCharFormat chars;              // only the properties above
    std::optional<Qt::Alignment> align; // for the paragraphs inside
    WhiteSpace whiteSpace = WhiteSpace::Inherit;
    bool emptyParagraph = false; // our own writer's mark of a paragraph kept empty
    Margin topMargin = Margin::Unset;
    Margin bottomMargin = Margin::Unset;
    int headingLevel = 0;                            // 1 to 6 for h1 to h6
    std::optional<QTextListFormat::Style> listStyle; // the numbering or bullet of a list element

    // The space Qt's own parser puts above and below a paragraph.
    static constexpr qreal ParagraphSpace = 12;

    // The font sizes the composer can be given: Qt's font dialog, through which the chat font is
    // chosen, takes 1 to 512 pt. Any other size is dropped, so that no peer size reaches layout.
    static constexpr qreal MinPointSize = 1;
    static constexpr qreal MaxPointSize = 512;
    static constexpr qreal MinPixelSize = 1;
    static constexpr qreal MaxPixelSize = MaxPointSize * 96 / 72; // at 96 dots an inch

    // A character counts once toward the characters shown (DisplayBounds::MaxChars) up to this
    // size, and beyond it as many times as it is larger: Qt lays out no document taller than
    // 2^23 pixels, and the text cut at the bound, a character to a line, stays below that at
    // this size.
    static constexpr qreal CountedPointSize = 72;
    static constexpr qreal CountedPixelSize = CountedPointSize * 96 / 72;

    // The style an element's name and attributes ask for (its style attribute read for the
    // allowed properties only).
    static PeerStyle Of(QStringView Name, const QList<HtmlScanner::Attribute>& Attributes);

    // The space Qt gives the element's paragraphs (a list's around its items) when the peer sets
    // none.
    static Spacing DefaultSpacing(QStringView Name);
    // A margin as shown: none, the element's own space, or a paragraph's space for an element
    // without one of its own.
    static qreal Space(Margin Set, qreal ByDefault);
    // How many characters one character in the format counts as.
    static qsizetype Weight(const QTextCharFormat& Format);
};

} // namespace richtext
