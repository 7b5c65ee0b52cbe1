/*
 * Tests that PeerText's writers (WriteHtml, WritePlain and their UTF-8 forms) turn a peer's
 * message body into a Document that looks as Qt's own HTML parser shows it, while holding every
 * peer-supplied length, size, number, picture, list, character count and line count within the
 * bounds of HtmlBound, DisplayBounds and PeerStyle. The helpers either render a document into a
 * comparable string of paragraph and run formats (looks), or build bodies the way the composer
 * does through Editor and ExportHtml (composed, pasted). A checker walks every block and fragment
 * looking for any format property outside an allowed set. Each test writes into a fresh Document
 * through a QTextCursor at its start, then inspects formats, paragraphs or pictures, partly
 * through the kavio::test helpers. The global environment registered at the top is parameterised
 * with QApplication, which the clipboard, fonts and layout used here rely on.
 */
#include "PeerText.h"
#include "DisplayBounds.h"
#include "Document.h"
#include "Editor.h"
#include "Emoticons.h"
#include "ExportHtml.h"
#include "HtmlBound.h"
#include "MarkLinks.h"
#include "PeerStyle.h"
#include "WrapPlace.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextList>

#include "DocumentParts.h"
#include "QtTestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace richtext;
using ::testing::ElementsAre;

// Registered during static initialisation so gtest sets it up before any test runs; gtest takes
// ownership of the environment, and the pointer is kept only so the call has somewhere to go.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

// Emoticon codes mapped to tile indices. ":-)" and ":)" share index 0, so both become the same
// picture. The emoticon test expects the lowercase "brb" in a body to match the code "BRB".
const EmoticonCodes Codes = {{QStringLiteral(":-)"), 0},
                             {QStringLiteral(">-@"), 11},
                             {QStringLiteral("BRB"), 25},
                             {QStringLiteral(":)"), 0}};

// Prints the colour as #AARRGGBB, or "-" when the format has no background property at all, so an
// unset brush and a set transparent one print differently.
QString brushName(const QTextFormat& format) {
    return format.hasProperty(QTextFormat::BackgroundBrush)
               ? format.background().color().name(QColor::HexArgb)
               : QStringLiteral("-");
}

// What a reader sees of a document: per paragraph its alignment, margins, heading level,
// highlight and list number, and its runs of text of one look (links marked as the viewer marks
// them).
QString looks(QTextDocument& doc) {
    // Links are marked here, in both documents under comparison, so a difference in how links were
    // found cannot make two otherwise equal bodies differ; note this modifies doc.
    MarkLinks(doc);
    QString out;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat b = block.blockFormat();
        // Alignment is printed as its integer flags, so AlignLeft and AlignLeft|AlignAbsolute
        // print differently.
        out += QStringLiteral("[align %1 margins %2 %3 %4 %5 indent %6 %7 heading %8 background %9]")
                   .arg(int(b.alignment()))
                   .arg(b.topMargin())
                   .arg(b.bottomMargin())
                   .arg(b.leftMargin())
                   .arg(b.rightMargin())
                   .arg(b.textIndent())
                   .arg(b.indent())
                   .arg(b.headingLevel())
                   .arg(brushName(b));
        // itemText gives the marker a reader sees, such as "1." or "a.", so numbering and style
        // mistakes both show up.
        if (const QTextList* list = block.textList())
            out += QStringLiteral("[list %1 indent %2 item %3]")
                       .arg(int(list->format().style()))
                       .arg(list->format().indent())
                       .arg(list->itemText(block));
        // Holds the look of the previous fragment in this block; it starts empty, so the first
        // fragment always opens a run.
        QString last;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat c = it.fragment().charFormat();
            QString look;
            // A picture fragment is described only by its resource name, since its character
            // properties don't show.
            if (c.isImageFormat())
                look = QStringLiteral("picture %1").arg(c.toImageFormat().name());
            else
                look =
                    QStringLiteral("weight %1 italic %2 underline %3 strike %4 colour %5 font %6 %7pt %8px "
                                   "adjust %9 link %10 background %11 vertical %12")
                        .arg(c.fontWeight())
                        .arg(c.fontItalic())
                        .arg(c.fontUnderline())
                        .arg(c.fontStrikeOut())
                        .arg(c.hasProperty(QTextFormat::ForegroundBrush)
                                 ? c.foreground().color().name(QColor::HexArgb)
                                 : QStringLiteral("-"))
                        .arg(c.fontFamilies().toStringList().join(u','))
                        .arg(c.fontPointSize())
                        .arg(c.intProperty(QTextFormat::FontPixelSize))
                        .arg(c.intProperty(QTextFormat::FontSizeAdjustment))
                        .arg(c.anchorHref())
                        .arg(brushName(c))
                        .arg(int(c.verticalAlignment()));
            // A new {look} header is written only when the look changes, so neighbouring fragments
            // of one look, which the two parsers may split differently, compare as a single run.
            if (look != last)
                out += QStringLiteral("\n  {") + look + QStringLiteral("} ");
            last = look;
            out += it.fragment().text();
        }
        // Ends each block's line so that paragraph boundaries are part of the comparison.
        out += u'\n';
    }
    return out;
}

QString rebuilt(const QString& html) {
    Document doc;
    QTextCursor cursor(&doc);
    // No emoticon codes are passed, so no text turns into a picture and the result can be compared
    // with Qt's parse.
    PeerText::WriteHtml(cursor, html, {});
    return looks(doc);
}

// How Qt's own parser shows the body.
QString parsedByQt(const QString& html) {
    Document doc;
    // The fragment is parsed with doc as its resource provider and inserted at the start of an
    // empty document, mirroring how rebuilt writes at its cursor.
    QTextCursor(&doc).insertFragment(QTextDocumentFragment::fromHtml(html, &doc));
    return looks(doc);
}

// A body our composer writes: the editor's document as the composer sends it.
QString composed(const std::function<void(Editor&, QTextCursor&)>& type) {
    Editor editor;
    // Set before anything is typed so that the exported body carries the composer's default font,
    // as a real sent message would.
    editor.document()->setDefaultFont(QFont(QStringLiteral("Arial"), 11));
    QTextCursor cursor(editor.document());
    type(editor, cursor);
    // Links typed as plain text become anchors only once marked, and they must be marked before
    // export to appear in the HTML.
    MarkLinks(*editor.document());
    return QString::fromStdString(ExportHtml(*editor.document(), QStringLiteral("Untitled")));
}

// A body our composer writes after HTML was pasted into it.
QString pasted(const QString& html) {
    return composed([&](Editor& e, QTextCursor&) {
        // Allocated on the heap because QClipboard::setMimeData takes ownership of the data.
        auto* data = new QMimeData;
        data->setHtml(html);
        QApplication::clipboard()->setMimeData(data);
        // Pasting goes through the editor, so whatever the editor does to pasted HTML is part of
        // the body it exports.
        e.paste();
    });
}

// Lets each format below be built in one expression and kept const.
QTextCharFormat charFormat(const std::function<void(QTextCharFormat&)>& set) {
    QTextCharFormat format;
    set(format);
    return format;
}

// Every body here is either one the composer can produce or one seen from peers, and WriteHtml
// must lay each out exactly as Qt's parser would.
TEST(PeerText, OurOwnBodiesLookAsQtShowsThem) {
    const QTextCharFormat plain;
    const QTextCharFormat bold = charFormat([](auto& f) { f.setFontWeight(QFont::Bold); });
    const QTextCharFormat italic = charFormat([](auto& f) { f.setFontItalic(true); });
    const QTextCharFormat underline = charFormat([](auto& f) { f.setFontUnderline(true); });
    const QTextCharFormat strike = charFormat([](auto& f) { f.setFontStrikeOut(true); });
    const QTextCharFormat red = charFormat([](auto& f) { f.setForeground(QColor(200, 0, 0)); });
    const QTextCharFormat all = charFormat([](auto& f) {
        f.setFontWeight(QFont::Bold);
        f.setFontItalic(true);
        f.setFontUnderline(true);
        f.setForeground(QColor(0, 128, 0));
    });
    const QTextCharFormat face = charFormat([](auto& f) {
        f.setFontFamilies({QStringLiteral("Courier New")});
        f.setFontPointSize(14);
    });
    // Every case but the last two is produced by the composer and its export; those two are
    // literal HTML as received.
    const std::vector<std::pair<const char*, QString>> bodies = {
        {"empty", composed([](Editor&, QTextCursor&) {})},
        {"one line",
         composed([&](Editor&, QTextCursor& c) { c.insertText(QStringLiteral("hello there"), plain); })},
        {"every style the buttons make", composed([&](Editor&, QTextCursor& c) {
             c.insertText(QStringLiteral("plain "), plain);
             c.insertText(QStringLiteral("bold "), bold);
             c.insertText(QStringLiteral("italic "), italic);
             c.insertText(QStringLiteral("underline "), underline);
             c.insertText(QStringLiteral("red "), red);
             c.insertText(QStringLiteral("all at once"), all);
         })},
        {"strike-out, face and size", composed([&](Editor&, QTextCursor& c) {
             c.insertText(QStringLiteral("gone "), strike);
             c.insertText(QStringLiteral("typewriter"), face);
         })},
        {"paragraphs, empty lines, a line break and kept spaces", composed([&](Editor&, QTextCursor& c) {
             // Double spaces and a tab check that white-space the composer keeps survives both
             // parsers alike.
             c.insertText(QStringLiteral("first  with   spaces\tand a tab"), plain);
             c.insertBlock();
             c.insertBlock();
             // A LineSeparator is a line break inside the paragraph, not a new block.
             c.insertText(QStringLiteral("third") + QChar(QChar::LineSeparator) +
                          QStringLiteral("same paragraph"));
             // Leaves a trailing empty paragraph, an edge case for the export and both parsers.
             c.insertBlock();
         })},
        {"alignment", composed([&](Editor&, QTextCursor& c) {
             c.insertText(QStringLiteral("left"));
             QTextBlockFormat centre;
             centre.setAlignment(Qt::AlignHCenter);
             c.insertBlock(centre);
             c.insertText(QStringLiteral("centre"));
             QTextBlockFormat right;
             right.setAlignment(Qt::AlignRight);
             c.insertBlock(right);
             c.insertText(QStringLiteral("right"));
         })},
        {"links and emoticon codes", composed([&](Editor& e, QTextCursor&) {
             // Text goes through the editor's own insertion at the caret rather than straight
             // through the cursor.
             e.insertAtCaret(
                 QStringLiteral("see www.example.invalid and http://example.invalid/a?b=1&c=2 :-) "));
         })},
        {"text that looks like markup", composed([&](Editor&, QTextCursor& c) {
             c.insertText(
                 QStringLiteral("<b>not bold</b> &amp; 1 < 2 > 0 \"quoted\" \u00e9\u00e8 \u00a0nbsp"));
         })},
        {"pasted lists, numbered and bulleted, nested",
         pasted(
             "<ol><li>one</li><li>two<ol type=\"a\"><li>two a</li><li>two b<ul><li>deep</li></ul></li></ol>"
             "</li><li>three</li></ol><p>between</p><ol type=\"I\"><li>again one</li></ol>"
             "<ul type=\"square\"><li>square</li></ul><ul style=\"list-style-type:circle\"><li>circle</li>"
             "</ul><ol style=\"margin-top:0;margin-bottom:0\"><li>tight</li><li>list</li></ol>")},
        {"an item left empty after a pasted list", composed([](Editor& e, QTextCursor& c) {
             // The clipboard owns this data once set, as in pasted.
             auto* data = new QMimeData;
             data->setHtml(QStringLiteral("<ol><li>first</li></ol>"));
             QApplication::clipboard()->setMimeData(data);
             e.paste();
             // Moves past the pasted item before adding blocks, so the new paragraphs follow the
             // list rather than split it.
             c.movePosition(QTextCursor::End);
             c.insertBlock();
             c.insertBlock();
             c.insertText(QStringLiteral("third"));
         })},
        {"pasted highlight", pasted("<p>x <span style=\"background-color:yellow\">marked</span> <span "
                                    "style=\"background-color:rgba(255,0,0,0.5)\">half</span> <span "
                                    "style=\"background-color:transparent\">none</span></p><p "
                                    "style=\"background-color:#00ff00\">green <b>paragraph</b></p>")},
        {"pasted headings",
         pasted("<h1>One</h1><h2>Two</h2><h3>Three</h3><h4>Four</h4><h5>Five</h5><h6>Six</h6>"
                "<h2 style=\"margin-top:0\">tight</h2><p>text</p>")},
        {"pasted superscript and subscript",
         pasted("<p>E = mc<sup>2</sup>, H<sub>2</sub>O, <span style=\"vertical-align:super\">up</span> "
                "<span style=\"vertical-align:sub\">down</span></p>")},
        {"pasted font sizes", pasted("<p><span style=\"font-size:100pt\">big</span> <span "
                                     "style=\"font-size:30px\">pixels</span> <span "
                                     "style=\"font-size:x-large\">word</span> <span "
                                     "style=\"font-size:4pt\">tiny</span></p>")},
        {"a large chat font", composed([](Editor& e, QTextCursor& c) {
             // Replaces the 11 pt default set by composed, to check that very large default fonts
             // rebuild as Qt parses them.
             e.document()->setDefaultFont(QFont(QStringLiteral("Arial"), 200));
             c.insertText(QStringLiteral("large"));
         })},
        {"Echo's answer",
         QStringLiteral("<html><body><p>Thanks for your message! This is Echo, the test user.</p>"
                        "</body></html>")},
        {"the viewer's own lines", QStringLiteral("<html><body><DIV><FONT size=\"2\" face=\"tahoma\" "
                                                  "color=\"#000000\"><b>From: Echo</b></FONT></DIV>"
                                                  "<DIV><FONT size=\"2\" face=\"tahoma\" color=\"#000000\">"
                                                  "<b>[Click play to show Audio/Video]</b></FONT></DIV>text"
                                                  "</body></html>")},
    };
    // Compared as std::string so a failure prints both renderings; the case name and the HTML
    // follow to show which body failed.
    for (const auto& [name, html] : bodies)
        EXPECT_EQ(rebuilt(html).toStdString(), parsedByQt(html).toStdString()) << name << "\n"
                                                                               << html.toStdString();
}

// The most space Qt puts above or below a paragraph: above a first-level heading.
constexpr qreal LargestSpace = 18;

// Every property a peer's body may leave on what is laid out.
void expectOnlyAllowedFormats(const QTextDocument& doc, const std::string& name) {
    // Character properties a peer may leave. ObjectType and ImageName are what picture fragments
    // carry; any other property, such as letter spacing, fails the check.
    static const QList<int> allowedChars = {
        QTextFormat::FontWeight,         QTextFormat::FontItalic,      QTextFormat::FontUnderline,
        QTextFormat::TextUnderlineStyle, QTextFormat::FontStrikeOut,   QTextFormat::ForegroundBrush,
        QTextFormat::FontFamilies,       QTextFormat::FontPointSize,   QTextFormat::FontPixelSize,
        QTextFormat::FontSizeAdjustment, QTextFormat::BackgroundBrush, QTextFormat::TextVerticalAlignment,
        QTextFormat::ObjectType,         QTextFormat::ImageName};
    // Block properties a peer may leave. ObjectIndex is how a block belongs to a list; line
    // height, text indent and left or right margins are absent, so any of those fails.
    static const QList<int> allowedBlock = {QTextFormat::BlockAlignment,    QTextFormat::BlockTopMargin,
                                            QTextFormat::BlockBottomMargin, QTextFormat::HeadingLevel,
                                            QTextFormat::BackgroundBrush,   QTextFormat::BlockIndent,
                                            QTextFormat::ObjectIndex};
    // Tables and other frames must not survive as frames; their text has to end up in plain
    // blocks.
    EXPECT_TRUE(doc.rootFrame()->childFrames().isEmpty()) << name;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        // Alignment, heading, highlight, list, and the space above and below and the indent
        // Qt gives the element.
        const QTextBlockFormat format = block.blockFormat();
        // Checks every property set on the block, not just the known ones, so a new kind of leak
        // is also caught.
        for (const int property : format.properties().keys()) {
            EXPECT_TRUE(allowedBlock.contains(property)) << name << " block property " << property;
        }
        // Margins are capped at the largest space Qt itself gives an element, the one above a
        // first-level heading.
        EXPECT_LE(std::max(format.topMargin(), format.bottomMargin()), LargestSpace) << name;
        // Block indent may be no deeper than the element nesting the bounds allow.
        EXPECT_LE(format.indent(), HtmlBound::MaxDepth) << name;
        if (const QTextList* list = block.textList()) {
            const QList<int> listProperties = list->format().properties().keys();
            // QTextFormat::properties is a QMap, so the keys come out sorted by id; exactly these
            // two mean a list keeps its style and indent and nothing else, such as margins or
            // number prefixes.
            EXPECT_THAT(listProperties, ElementsAre(QTextFormat::ListStyle, QTextFormat::ListIndent)) << name;
            EXPECT_LE(list->format().indent(), HtmlBound::MaxDepth) << name;
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            for (const int property : format.properties().keys()) {
                EXPECT_TRUE(allowedChars.contains(property)) << name << " property " << property;
            }
            if (format.hasProperty(QTextFormat::FontPointSize)) {
                // Peer point sizes are capped at PeerStyle::MaxPointSize, and pixel sizes below at
                // their own bound.
                EXPECT_LE(format.fontPointSize(), PeerStyle::MaxPointSize) << name;
            }
            if (format.hasProperty(QTextFormat::FontPixelSize)) {
                EXPECT_LE(format.intProperty(QTextFormat::FontPixelSize), PeerStyle::MaxPixelSize) << name;
            }
            if (format.isImageFormat()) {
                // Every picture has to name a resource internal to the document, so images named
                // by file, web or other resource URLs are never kept.
                EXPECT_TRUE(Document::IsInternalName(QUrl(format.toImageFormat().name()))) << name;
            }
        }
    }
}

TEST(PeerText, NoPeerLengthOrPictureReachesLayout) {
    // Large enough to overflow any layout if it reached it, yet still a valid number to parse.
    const QString huge = QStringLiteral("99999999");
    const std::vector<std::pair<const char*, QString>> bodies = {
        {"line height", "<p style=\"line-height:" + huge + "px\">a</p>"},
        {"margins and padding", "<p style=\"margin-top:" + huge + "px;padding:" + huge + "px\">a</p>"},
        {"text indent", "<p style=\"text-indent:" + huge + "px;-qt-block-indent:" + huge + "\">a</p>"},
        {"block margins by attribute", "<blockquote>a</blockquote><ul><li>b</li></ul>"},
        {"font size",
         "<span style=\"font-size:" + huge + "pt\">a</span><font size=\"" + huge + "\">b</font>"},
        {"font size in pixels", "<span style=\"font-size:" + huge + "px\">a</span>"},
        {"font sizes just beyond the composer's",
         "<span style=\"font-size:513pt\">a</span><span style=\"font-size:700px\">b</span>"},
        {"list and heading lengths", "<ol style=\"margin-top:" + huge + "px;margin-left:" + huge +
                                         "px;padding-left:" + huge + "px;-qt-list-indent:" + huge +
                                         "\"><li style=\"margin-bottom:" + huge + "px;margin-left:" + huge +
                                         "px;text-indent:" + huge + "px;-qt-block-indent:" + huge +
                                         "\">a<ul style=\"-qt-list-indent:" + huge +
                                         "\"><li>b</li></ul>c</li></ol><h1 style=\"margin-top:" + huge +
                                         "px;margin-bottom:" + huge + "px;font-size:" + huge + "pt\">d</h1>"},
        {"letter and word spacing",
         "<span style=\"letter-spacing:" + huge + "px;word-spacing:" + huge + "px\">a</span>"},
        {"width and height", "<div style=\"width:" + huge + "px;height:" + huge + "px\">a</div>"},
        {"positions", "<span style=\"position:absolute;top:" + huge + "px;vertical-align:super\">a</span>"},
        {"image sizes", "<img src=\"" + QString::fromLatin1(EmoticonStripName) + "\" width=\"" + huge +
                            "\" height=\"" + huge + "\"><img width=\"" + huge + "\" height=\"" + huge +
                            "\">"},
        {"outside pictures", "<img src=\"file:///etc/passwd\"><img src=\"http://example.invalid/x.png\">"
                             "<img src=\"qrc:/other/x.png\">"},
        {"tables", "<table border=\"" + huge + "\" cellpadding=\"" + huge + "\"><tr><td width=\"" + huge +
                       "\">a</td><td>b</td></tr></table>"},
        {"links, lists and rules", "<a href=\"http://example.invalid\" style=\"font-size:" + huge +
                                       "px\">a</a><ol><li>b</li></ol><hr width=\"" + huge + "\">"},
        {"backgrounds", "<body bgcolor=\"red\" style=\"background-image:url(x)\"><span "
                        "style=\"background:red\">a</span><p style=\"background:url(x) red\">b</p>"},
        {"style sheet",
         "<style>p { line-height:" + huge + "px; margin:" + huge + "px }</style><p>a</p><p>b</p>"},
    };
    // Each body is written, checked for properties outside the allowed sets, and then laid out at
    // a fixed width.
    for (const auto& [name, html] : bodies) {
        Document doc;
        QTextCursor cursor(&doc);
        PeerText::WriteHtml(cursor, html, {});
        expectOnlyAllowedFormats(doc, name);
        // A width is needed for a real layout, so that a leaked size would show up in the height.
        doc.setTextWidth(400);
        // A few short lines, at most a line of the tallest allowed font each.
        EXPECT_LT(doc.size().height(), 1000) << name;
        // The text has to survive being stripped of its formats; only the picture cases, whose
        // names contain "picture" or "image", may end up with no text.
        EXPECT_FALSE(doc.toPlainText().trimmed().isEmpty() &&
                     std::string(name).find("picture") == std::string::npos &&
                     std::string(name).find("image") == std::string::npos)
            << name << ": the text stays";
    }
}

// Numbers a peer writes are held within their range before any arithmetic: a size past int's
// range, infinities and NaN.
TEST(PeerText, PeerNumbersOfAnySizeAreClamped) {
    // One body, with the colour and font size adjustment its first fragment must end with.
    struct Case {
        QString html;
        QString colour; // the text's colour, "-" for none
        int adjustment; // of the font size
    };
    // Builds a span whose alpha value comes from the string as written. For 0.5, 0.5 × 255 =
    // 127.5, which shows as 7f; values beyond 1, including infinity, end at ff, while -inf, nan
    // and -1 leave no colour at all.
    const auto alpha = [](const char* a) {
        return QStringLiteral("<span style=\"color:rgba(1,2,3,%1)\">x</span>").arg(QLatin1String(a));
    };
    // Builds a font element with its size attribute as written. From the cases, an unsigned size
    // is taken relative to 3 (2 gives -1), a signed one is the adjustment itself, overflowing
    // values end at 4 upward and -2 downward, and malformed ones ("+", "1x") give no adjustment.
    const auto size = [](const char* s) {
        return QStringLiteral("<font size=\"%1\">x</font>").arg(QLatin1String(s));
    };
    const std::vector<Case> cases = {
        {alpha("0.5"), "#7f010203", 0},
        {alpha("1e10"), "#ff010203", 0},
        {alpha("1e308"), "#ff010203", 0},
        {alpha("inf"), "#ff010203", 0},
        {alpha("-inf"), "-", 0},
        {alpha("nan"), "-", 0},
        {alpha("-1"), "-", 0},
        {size("+2147483647"), "-", 4},
        {size("+99999999999999999999"), "-", 4},
        {size("2147483647"), "-", 4},
        {size("-2147483648"), "-", -2},
        {size("+1"), "-", 1},
        {size("-1"), "-", -1},
        {size("2"), "-", -1},
        {size("+"), "-", 0},
        {size("1x"), "-", 0},
        {"<span style=\"font-size:1e400pt\">x</span><span style=\"font-size:nanpx\">x</span>", "-", 0},
    };
    // Each case is written into a fresh document and checked first against the allowed formats, so
    // a clamped number can't leak through as a stray property.
    for (const Case& c : cases) {
        Document doc;
        QTextCursor cursor(&doc);
        PeerText::WriteHtml(cursor, c.html, {});
        expectOnlyAllowedFormats(doc, c.html.toStdString());
        // The first fragment of the first block is the body's single "x".
        const QTextCharFormat format = doc.begin().begin().fragment().charFormat();
        const QString colour = format.hasProperty(QTextFormat::ForegroundBrush)
                                   ? format.foreground().color().name(QColor::HexArgb)
                                   : QStringLiteral("-");
        EXPECT_EQ(colour, c.colour) << c.html.toStdString();
        // intProperty returns 0 for a missing property, so an expected 0 covers both no adjustment
        // and a zero one.
        EXPECT_EQ(format.intProperty(QTextFormat::FontSizeAdjustment), c.adjustment) << c.html.toStdString();
    }
}

TEST(PeerText, ListsStayWithinTheStructureBounds) {
    // Opens levels of nested <ol><li> and closes them all at the end, one "x" per level. For
    // example, nested(2) gives <ol><li>x<ol><li>x</li></ol></li></ol>.
    const auto nested = [](int levels) {
        return QStringLiteral("<ol><li>x").repeated(levels) + QStringLiteral("</li></ol>").repeated(levels);
    };
    // One ordered list of count items, each holding an "x".
    const auto items = [](int count) {
        return "<ol>" + QStringLiteral("<li>x</li>").repeated(count) + "</ol>";
    };
    // What a body must produce: the number of blocks, how many are list items, the marker of the
    // last one, and the deepest list indent.
    struct Case {
        const char* name;
        QString html;
        int paragraphs;     // one an item, as a list or as text, up to the line bound and its line
        int numbered;       // paragraphs in a list
        QString lastNumber; // of the last paragraph in a list
        int deepest;        // indent of the deepest list
    };
    // Each level of a list is two elements deep: a list and its item.
    const int deepest = HtmlBound::MaxDepth / 2;
    // The line bound, as an int, so it can be used in the case table and in arithmetic.
    const int lines = int(DisplayBounds::MaxLines);
    // Lists within both bounds are kept but their indent stops at MaxIndent. Past the depth bound
    // no list is kept at all, though each item's text stays as its own paragraph. A body over the
    // element bound is shown as flattened text, cut at the line bound and followed by the cut
    // line, so there are lines + 1 paragraphs and nothing numbered.
    const Case cases[] = {
        // Deeper lists than the indent bound are indented no further.
        {"as deep as lists are indented", nested(DisplayBounds::MaxIndent), DisplayBounds::MaxIndent,
         DisplayBounds::MaxIndent, QStringLiteral("1."), DisplayBounds::MaxIndent},
        {"as deep as the bounds let a body be", nested(deepest), deepest, deepest, QStringLiteral("1."),
         DisplayBounds::MaxIndent},
        {"one level deeper", nested(deepest + 1), deepest + 1, 0, {}, 0},
        {"a paragraph beside the items of lists deeper than that",
         QStringLiteral("<ol><li>x").repeated(DisplayBounds::MaxIndent + 2) + "<p>y</p>",
         DisplayBounds::MaxIndent + 3, DisplayBounds::MaxIndent + 2, QStringLiteral("1."),
         DisplayBounds::MaxIndent},
        // Each item is a line: the line bound holds the items numbered too (Qt's cost to number
        // them grows with the square of a list's items), and the line after them says so.
        {"as many items as lines are shown", items(lines), lines, lines, QString::number(lines) + u'.', 1},
        {"one item more", items(lines + 1), lines + 1, lines, QString::number(lines) + u'.', 1},
        {"as many items as the bounds let a body have", items(HtmlBound::MaxElements - 1), lines + 1, lines,
         QString::number(lines) + u'.', 1},
        {"one item more than that", items(HtmlBound::MaxElements), lines + 1, 0, {}, 0},
    };
    // Counts list paragraphs, keeps the last one's marker, and tracks the deepest list indent
    // across every block.
    for (const Case& c : cases) {
        Document doc;
        QTextCursor cursor(&doc);
        PeerText::WriteHtml(cursor, c.html, {});
        int numbered = 0;
        QString lastNumber;
        int indent = 0;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            // Checked on every block, whether in a list or not, since block indent is a separate
            // channel from list indent.
            EXPECT_LE(b.blockFormat().indent(), DisplayBounds::MaxIndent) << c.name;
            if (const QTextList* list = b.textList()) {
                ++numbered;
                lastNumber = list->itemText(b);
                indent = std::max(indent, list->format().indent());
            }
        }
        EXPECT_EQ(doc.blockCount(), c.paragraphs) << c.name;
        EXPECT_EQ(numbered, c.numbered) << c.name;
        EXPECT_EQ(lastNumber.toStdString(), c.lastNumber.toStdString()) << c.name;
        EXPECT_EQ(indent, c.deepest) << c.name;
    }
}

// The readable text of any body survives. Head elements (title, style, script) are dropped; <br>
// becomes U+2028; table cells are joined by a space, one paragraph per row; white-space collapses;
// unknown tags keep their text; <pre> keeps its line breaks and spaces; control characters are
// removed; and a malformed tag does not swallow the text after it.
TEST(PeerText, TheBodysTextStays) {
    const std::vector<std::pair<QString, std::vector<QString>>> cases = {
        {"<html><head><title>T</title><style>p { }</style><script>hidden</script></head><body><p>one &amp; "
         "two"
         "</p><p>three<br>four</p></body></html>",
         {"one & two", QStringLiteral("three\u2028four")}},
        {"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>", {"a b", "c"}},
        {"  spread \r\n  over\tlines  <unknown attr=1>x</unknown>", {"spread over lines x"}},
        {"<pre>kept\n  space</pre>after", {"kept", "  space", "after"}},
        {QStringLiteral("a") + QChar(0) + "b" + QChar(1) + "c" + QChar(0x7f), {"abc"}},
        {"<div <table>unclosed", {"unclosed"}},
    };
    // kavio::test::paragraphs gives one string per block, in order.
    for (const auto& [html, paragraphs] : cases) {
        Document doc;
        QTextCursor cursor(&doc);
        PeerText::WriteHtml(cursor, html, {});
        EXPECT_EQ(kavio::test::paragraphs(doc), paragraphs) << html.toStdString();
    }
}

TEST(PeerText, EmoticonsBecomeTheirTilesInOnePass) {
    Document doc;
    QTextCursor cursor(&doc);
    // Five codes are expected: ":-)", ":)", "brb" inside <b>, ">-@" written as an entity, and
    // ":-))", where ":-)" is taken and the last ")" is left as text. The order of names shows that
    // entities are decoded before codes are matched.
    PeerText::WriteHtml(cursor, QStringLiteral("hi :-) and :) <b>then brb</b> &gt;-@ :-)) x"), Codes);
    const std::vector<QString> names = kavio::test::pictures(doc);
    // Asserted rather than expected, since the indexing below assumes exactly five pictures.
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[0], EmoticonTileName(0).toString());
    EXPECT_EQ(names[1], names[0]) << "\":-)\" and \":)\" are the same picture";
    EXPECT_EQ(names[2], EmoticonTileName(25).toString());
    EXPECT_EQ(names[3], EmoticonTileName(11).toString());
    EXPECT_EQ(names[4], names[0]) << "the first code written there wins";
    // Each picture occupies one object replacement character in the plain text, and no code text
    // is left beside it.
    EXPECT_EQ(doc.toPlainText().count(QChar::ObjectReplacementCharacter), 5);
    EXPECT_TRUE(doc.toPlainText().endsWith(QStringLiteral(") x")));
    for (const QString& name : names) {
        // Each tile has to be registered in the document as a QImage of EmoticonSize square, or
        // the picture would have nothing to draw.
        const QVariant tile = doc.resource(QTextDocument::ImageResource, QUrl(name));
        ASSERT_EQ(tile.userType(), QMetaType::QImage) << name.toStdString();
        EXPECT_EQ(tile.value<QImage>().size(), QSize(EmoticonSize, EmoticonSize));
    }

    // Up to the bound's pictures; codes past them stay as their text.
    const int bound = int(DisplayBounds::MaxEmoticons);
    // At the bound, one past it, and far past it: only the first bound codes become pictures.
    for (const int count : {bound, bound + 1, 10000}) {
        Document many;
        QTextCursor end(&many);
        PeerText::WritePlain(end, QStringLiteral(":-)").repeated(count), Codes);
        // Long runs may receive wrap places, so these are removed before the text is compared.
        EXPECT_EQ(many.toPlainText().remove(QChar(WrapPlace::Character)),
                  QString(bound, QChar::ObjectReplacementCharacter) +
                      QStringLiteral(":-)").repeated(count - bound));
    }
}

TEST(PeerText, LongTextShowsItsFirstPartAndALineSayingTheRestIsKept) {
    // The fixed paragraph shown in place of the text that is not displayed.
    const QString cut = QLatin1String(DisplayBounds::CutLine);
    // One 256,000-character word with no place to wrap, far beyond the character bound.
    const QString word(250 * 1024, u'w');
    for (const QString& html : {word, "<p><b>" + word + "</b></p>"}) {
        Document doc;
        QTextCursor cursor(&doc);
        PeerText::WriteHtml(cursor, html, {});
        const std::vector<QString> shown = kavio::test::paragraphs(doc);
        // The first part, then the cut line, as exactly two paragraphs, whether the word is bare
        // or inside formatting.
        ASSERT_THAT(shown, ElementsAre(::testing::_, cut));
        // The word has places to wrap (zero width spaces) and is cut at the bound.
        const QString wrapPlace(QChar(0x200B));
        // More than one wrap place per 128 characters of shown text, so a line is never an
        // unbroken run much longer than that.
        EXPECT_GT(shown[0].count(wrapPlace), DisplayBounds::MaxChars / 128);
        const QString letters = QString(shown[0]).remove(wrapPlace);
        // Once the wrap places are removed, exactly MaxChars letters remain; nothing else was
        // added or lost.
        EXPECT_EQ(letters, QString(DisplayBounds::MaxChars, u'w'));
    }
    // In the largest font a character counts as many characters as the font is times larger
    // than 72 pt: the cut text, a character to a line, stays within the height Qt lays out.
    Document doc;
    QTextCursor cursor(&doc);
    // 512 pt is the largest case here; the assertion below expects a character in this font to
    // count as eight.
    PeerText::WriteHtml(cursor, "<p style=\"font-size:512pt\">" + word + "</p>", {});
    const std::vector<QString> shown = kavio::test::paragraphs(doc);
    ASSERT_THAT(shown, ElementsAre(::testing::_, cut));
    // MaxChars / 8 characters shown, the same bound divided by the size factor.
    ASSERT_EQ(QString(shown[0]).remove(QChar(WrapPlace::Character)).size(), DisplayBounds::MaxChars / 8);
    // A narrow width forces many lines, so the height is as large as this text can make it.
    doc.setTextWidth(100);
    constexpr qreal TallestLaidOut = 1 << 23;
    // The laid-out height has to stay under this ceiling.
    EXPECT_LT(doc.size().height(), TallestLaidOut);
}

// The ways a body is written: HTML or plain, decoded already or as UTF-8.
struct WriteWay {
    // Printed with failures so it is clear which way of writing went wrong.
    const char* name;
    // Writes the given text at the cursor. The HTML ways wrap it in <i> so it passes through an
    // element, and the UTF-8 ways encode it first.
    std::function<void(QTextCursor&, const QString&)> write;
};

// Built once and shared by the tests that run every case through all four ways.
const std::vector<WriteWay>& writeWays() {
    static const std::vector<WriteWay> ways = {
        {"html",
         [](QTextCursor& at, const QString& text) { PeerText::WriteHtml(at, "<i>" + text + "</i>", {}); }},
        {"plain", [](QTextCursor& at, const QString& text) { PeerText::WritePlain(at, text, {}); }},
        {"html utf-8",
         [](QTextCursor& at, const QString& text) {
             // toStdString encodes as UTF-8, which is what WriteHtmlUtf8 is given here.
             PeerText::WriteHtmlUtf8(at, ("<i>" + text + "</i>").toStdString(), {});
         }},
        {"plain utf-8",
         [](QTextCursor& at, const QString& text) { PeerText::WritePlainUtf8(at, text.toStdString(), {}); }},
    };
    return ways;
}

// Words of nine letters and a space, as many characters as asked, ending in a letter.
QString words(qsizetype length) {
    // Repeats the ten-character unit enough times, then cuts it to length. For length 25 that is
    // three units (30 characters) cut to 25, ending in a letter. The length has to be at least 1
    // for back() below.
    QString text = QStringLiteral("wwwwwwwww ").repeated(length / 10 + 1).left(length);
    // A length that lands on a space still ends in a letter. For length 10, "wwwwwwwww " becomes
    // ten letters, so the text never ends in white-space, which a writer might trim.
    text.back() = u'w';
    return text;
}

TEST(PeerText, TextUpToTheBoundShowsWholeAndLongerTextIsCutAtIt) {
    const QString cut = QLatin1String(DisplayBounds::CutLine);
    // U+1F600 lies outside the BMP, so in a QString it is a surrogate pair of two UTF-16 units.
    const QString wide = QString::fromUcs4(U"\U0001F600");
    struct Case {
        const char* name;
        QString text;
        std::vector<QString> shown;
    };
    const QString bound = words(DisplayBounds::MaxChars);
    // é is two bytes in UTF-8, so the UTF-8 ways show that the bound counts characters, not bytes.
    // A surrogate pair that would straddle the bound is dropped whole rather than split, leaving
    // MaxChars - 1 units.
    const std::vector<Case> cases = {
        {"one below the bound", words(DisplayBounds::MaxChars - 1), {words(DisplayBounds::MaxChars - 1)}},
        {"exactly the bound", bound, {bound}},
        {"one over", bound + u'x', {bound, cut}},
        {"two-byte characters over",
         QString(DisplayBounds::MaxChars + 5, QChar(0xE9)),
         {QString(DisplayBounds::MaxChars, QChar(0xE9)), cut}},
        {"a pair across the bound",
         bound.left(DisplayBounds::MaxChars - 1) + wide + u'x',
         {bound.left(DisplayBounds::MaxChars - 1), cut}},
    };
    for (const WriteWay& way : writeWays())
        for (const Case& c : cases) {
            Document doc;
            QTextCursor cursor(&doc);
            way.write(cursor, c.text);
            std::vector<QString> shown = kavio::test::paragraphs(doc);
            // Wrap places are removed so the text can be compared with what was written.
            for (QString& paragraph : shown)
                paragraph.remove(QChar(WrapPlace::Character));
            EXPECT_EQ(shown, c.shown) << way.name << ": " << c.name;
        }
}

// The lines a document shows, paragraphs and the line breaks in them, and whether its last
// paragraph says the rest is not shown.
struct LinesShown {
    // Each paragraph counts one line, plus one for each line separator inside it.
    qsizetype lines = 0;
    // True when the last paragraph is the cut line.
    bool cut = false;
};

LinesShown linesShown(const QTextDocument& doc) {
    std::vector<QString> shown = kavio::test::paragraphs(doc);
    LinesShown out;
    // The cut line is recognised only as the final paragraph, and it is not counted as a line.
    out.cut = !shown.empty() && shown.back() == QLatin1String(DisplayBounds::CutLine);
    if (out.cut)
        shown.pop_back();
    for (const QString& paragraph : shown)
        out.lines += 1 + paragraph.count(QChar::LineSeparator);
    return out;
}

TEST(PeerText, TextOfManyShortLinesShowsUpToTheLineBound) {
    const qsizetype bound = DisplayBounds::MaxLines;
    using Lines = std::function<QString(qsizetype)>;
    // Joins count copies with a separator between them and none after; for example, 3 gives
    // "x\nx\nx".
    const auto joined = [](const QString& line, const QString& end) -> Lines {
        return [=](qsizetype count) { return QStringList(count, line).join(end); };
    };
    // Repeats a line count times between a fixed opening and closing; the int cast limits count to
    // int's range.
    const auto repeated = [](const QString& before, const QString& line, const QString& after) -> Lines {
        return [=](qsizetype count) { return before + line.repeated(int(count)) + after; };
    };
    // Wraps a body builder as a writer through WriteHtml with no emoticon codes; the plain one
    // below does the same through WritePlain.
    const auto html = [](const Lines& body) {
        return [=](QTextCursor& at, qsizetype count) { PeerText::WriteHtml(at, body(count), {}); };
    };
    const auto plain = [](const Lines& body) {
        return [=](QTextCursor& at, qsizetype count) { PeerText::WritePlain(at, body(count), {}); };
    };
    struct Shape {
        const char* name;
        std::function<void(QTextCursor&, qsizetype)> write;
    };
    // Every way a body can form lines: plain newlines, CR LF and separators, paragraphs, breaks,
    // list items, <pre>, styled lines, Unicode separators, and the UTF-8 forms. All have to count
    // against the same bound.
    const std::vector<Shape> shapes = {
        {"plain lines", plain(joined("x", "\n"))},
        {"plain lines ended by CR LF", plain(joined("x", "\r\n"))},
        {"plain line separators", plain(joined("x", QString(QChar::LineSeparator)))},
        {"plain utf-8",
         [&](QTextCursor& at, qsizetype count) {
             PeerText::WritePlainUtf8(at, joined("x", "\n")(count).toStdString(), {});
         }},
        {"paragraphs", html(repeated({}, "<p>x</p>", {}))},
        {"line breaks", html(joined("x", "<br>"))},
        {"list items", html(repeated("<ol>", "<li>x</li>", "</ol>"))},
        {"pre", html(repeated("<pre>", "x\n", "</pre>"))},
        {"highlighted lines", html(joined("<span style=\"background-color:yellow\">x</span>", "<br>"))},
        {"line separators in a body", html(joined("x", QString(QChar::LineSeparator)))},
        {"paragraph separators in a body", html(joined("x", QString(QChar::ParagraphSeparator)))},
        {"html utf-8",
         [&](QTextCursor& at, qsizetype count) {
             PeerText::WriteHtmlUtf8(at, repeated({}, "<div>x</div>", {})(count).toStdString(), {});
         }},
    };
    struct Count {
        const char* name;
        qsizetype lines;
        LinesShown shown;
    };
    // Far past the bound a body passes the element bound too and shows as its flattened text.
    const Count counts[] = {{"up to the bound", bound, {bound, false}},
                            {"one line more", bound + 1, {bound, true}},
                            {"a hundred thousand lines", 100000, {bound, true}}};
    // Every shape is tried at every count, each in a fresh document.
    for (const Shape& shape : shapes)
        for (const Count& count : counts) {
            Document doc;
            QTextCursor cursor(&doc);
            shape.write(cursor, count.lines);
            const LinesShown shown = linesShown(doc);
            EXPECT_EQ(shown.lines, count.shown.lines) << shape.name << ", " << count.name;
            EXPECT_EQ(shown.cut, count.shown.cut) << shape.name << ", " << count.name;
        }
}

// A run of no-break spaces is one long word to Qt's line breaking.
TEST(PeerText, RunsOfNoBreakSpacesGetPlacesToWrapAndOrdinaryWordsNone) {
    // A run of a thousand characters and whether the writer has to give it places to wrap.
    struct Case {
        const char* name;
        QString text;
        bool wrapped;
    };
    // Runs of each no-break space, and a long word, have to receive wrap places; words separated
    // by spaces or tabs already break, so they must receive none.
    const std::vector<Case> cases = {
        {"no-break spaces", QString(1000, QChar::Nbsp), true},
        {"narrow no-break spaces", QString(1000, QChar(0x202F)), true},
        {"figure spaces", QString(1000, QChar(0x2007)), true},
        {"a long word", QString(1000, u'w'), true},
        {"words", words(1000), false},
        {"tabs between words", QStringLiteral("wwwwwwwww\t").repeated(100), false},
    };
    // Checked through all four ways of writing, since each has to place wrap points the same way.
    for (const WriteWay& way : writeWays())
        for (const Case& c : cases) {
            Document doc;
            QTextCursor cursor(&doc);
            way.write(cursor, c.text);
            const QString shown = doc.toPlainText();
            // Only whether any wrap place appears is checked, not where or how many.
            EXPECT_EQ(shown.count(QChar(WrapPlace::Character)) > 0, c.wrapped) << way.name << ": " << c.name;
        }
}

} // namespace
