/*
 * Tests HtmlBound, which decides whether pasted HTML is small and shallow enough to be laid out as
 * rich text, and flattens it to plain text when it is not. First, a scan of the raw markup is
 * checked against many bodies whose case names say how Qt may read them. Then MeasureTables is
 * checked on the tables Qt actually built, and the composer's own exported HTML must fit. The
 * remaining tests check the text, line breaks and cut line that Flatten, FlattenFront and
 * BoundedPlainText produce.
 */
#include "HtmlBound.h"
#include "Editor.h"
#include "ExportHtml.h"

#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include "QtTestEnvironment.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// Failures show the text, not its bytes.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

using namespace richtext;

QString times(int count, const QString& part) {
    return part.repeated(count);
}

// One markup case, where fits says whether the HTML may stay rich.
struct FitCase {
    const char* name;
    QString html;
    bool fits;
};

TEST(HtmlBound, OnlyBodiesWithinTheBoundsOfLayoutStayRich) {
    const QString cell = QStringLiteral("<table><tr><td>");
    const QString closedTable = QStringLiteral("<table><tr><td>x</td></tr></table>");
    // The cases cover table nesting at and past MaxTableDepth, and cell counts at and past
    // MaxCells. Others cover spans and rows that widen a table, and names, attributes, quotes and
    // comments as Qt may read them. Further cases place cells and row groups outside a table, and
    // test nesting, element count, size and style sheet length. In "a wide row widens every row",
    // one 40-cell row is followed by 40 one-cell rows, so 41 rows of 40 columns count 1640 cells.
    const std::vector<FitCase> cases = {
        {"tables nested up to the bound", times(HtmlBound::MaxTableDepth, cell) + "x", true},
        {"tables nested beyond the bound", times(HtmlBound::MaxTableDepth + 1, cell) + "x", false},
        {"the 335-byte body of 18 nested tables", times(18, cell) + "x", false},
        {"closed tables one after another", times(HtmlBound::MaxCells, closedTable), true},
        {"too many cells", times(HtmlBound::MaxCells + 1, closedTable), false},
        {"a wide row widens every row",
         "<table><tr>" + times(40, QStringLiteral("<td>x")) + times(40, QStringLiteral("<tr><td>x")) +
             "</table>",
         false},
        {"a wide span", QStringLiteral("<table><tr><td colspan=\"2000\">x</td></tr></table>"), false},
        {"a tall span", QStringLiteral("<table><tr><td rowspan=2000>x</td><td>y</td></tr></table>"), false},
        {"a span that Qt decodes", QStringLiteral("<table><tr><td c&#111;lspan=&#50;000>x</td></tr></table>"),
         false},
        {"a quoted span that Qt decodes",
         QStringLiteral("<table><tr><td colspan=\"&#50;000\">x</td></tr></table>"), false},
        {"a closing tag inside an attribute closes nothing", times(5, cell + "<a title=\"</table>\">"),
         false},
        {"a closing tag of another element closes nothing", times(5, cell + "</div>"), false},
        {"a name with an entity may be a table", times(5, QStringLiteral("<t&#97;ble><tr><td>")), false},
        {"a name with quotes may be any element", times(5, QStringLiteral("<\"table\"><tr><td>")), false},
        {"a quote right after a name hides nothing", "<\"t\"'>" + times(HtmlBound::MaxTableDepth + 1, cell),
         false},
        {"a name after white space, in capitals", times(5, QStringLiteral("< TABLE ><tr><td>")), false},
        {"a declaration cut short by a tag", "<!DOCTYPE x" + times(5, cell), false},
        {"a closing tag that Qt may read as part of the tag before it", times(5, cell + "<b </table>"),
         false},
        {"a cell outside a row is a table of its own",
         times(3, QStringLiteral("<table><tr><td>x</td></tr><td>")), false},
        {"the table around a stray cell stays open after it",
         "<td>x</td>" + times(HtmlBound::MaxTableDepth, cell), false},
        {"a row that Qt may read as part of the tag before it places no cell",
         times(HtmlBound::MaxTableDepth, cell) + "<tbody<tr><td>x", false},
        {"a row group outside a table", times(HtmlBound::MaxTableDepth, cell) + "<tbody><tr><td>x", false},
        {"a self-closed element holds nothing", "<x/><td></x>" + times(HtmlBound::MaxTableDepth, cell),
         false},
        {"a closing tag without a name closes nothing", "<><td></>" + times(HtmlBound::MaxTableDepth, cell),
         false},
        {"a self-closed stray cell makes a table", "<td/>" + times(HtmlBound::MaxTableDepth, cell), false},
        {"tables inside the table around a stray cell stay open",
         "<td/>" + times(HtmlBound::MaxTableDepth, cell + "</table>"), false},
        {"a cell after the row around a stray cell closed",
         times(HtmlBound::MaxTableDepth + 1, QStringLiteral("<td></tr>")), false},
        {"a closing tag does not reach through a table",
         "<table><tr><td>" + times(HtmlBound::MaxTableDepth, cell + "</tr>"), false},
        {"a cell after a row that began in a cell",
         "<table><tr><td>" + times(HtmlBound::MaxTableDepth, QStringLiteral("<tr></tr><td>")), false},
        {"a row closed by a \"/\" after a cut",
         "<table><tr><td>" + times(HtmlBound::MaxTableDepth, QStringLiteral("</tr><tr</><td>")), false},
        {"a cell after a row that closed the one before",
         "<table><tr>" + times(HtmlBound::MaxTableDepth, QStringLiteral("<tr><td></tr><td>")), false},
        {"a quote after a tag without a name hides nothing",
         "<\"\"'>" + times(HtmlBound::MaxTableDepth + 1, cell) + "'", false},
        {"a closing tag does not close an element Qt may not have seen",
         times(HtmlBound::MaxTableDepth + 1, QStringLiteral("<td<pre><tbody></pre>")), false},
        {"a row group outside a table is a table of its own",
         times(HtmlBound::MaxTableDepth + 1, QStringLiteral("<td><pre><tbody></pre>")), false},
        {"a quote in a name hides nothing", "<\" t=\">" + times(HtmlBound::MaxTableDepth + 1, cell) + "\"",
         false},
        {"a closing table tag ends the row of a table Qt made",
         times(2, QStringLiteral("<td></tr><td></table>")) + "<td>", false},
        {"tables in a table right in a row stay open",
         "<table><tr><td/>" + times(HtmlBound::MaxTableDepth, QStringLiteral("<table><tr><td></table>")),
         false},
        {"rows and cells in their places",
         "<table><thead><tr><th>h</th></tr></thead><tbody><tr><td>x</td><td>y</td></tr></tbody></table>",
         true},
        {"a comment where Qt still reads a tag hides nothing",
         "</x <!-- >" + times(HtmlBound::MaxTableDepth + 1, cell) + "-->", false},
        {"a quote where Qt still reads a tag hides nothing",
         "</x <a title=\">" + times(HtmlBound::MaxTableDepth + 1, cell) + "\">", false},
        {"tables in a comment are no tables", "<!--" + times(50, cell) + "-->x", true},
        {"nesting up to the bound", times(HtmlBound::MaxDepth, QStringLiteral("<div>")) + "x", true},
        {"nesting beyond the bound", times(HtmlBound::MaxDepth + 1, QStringLiteral("<div>")) + "x", false},
        {"closed elements do not nest", times(1000, QStringLiteral("<div><b>x</b></div>")), true},
        {"line breaks have no children", times(HtmlBound::MaxElements, QStringLiteral("x<br>")), true},
        {"too many elements", times(HtmlBound::MaxElements + 1, QStringLiteral("<b>x</b>")), false},
        {"too large", QString(HtmlBound::MaxRichSize + 1, u'x'), false},
        {"a long style sheet",
         "<style>" + times(HtmlBound::MaxStyleSheet / 4 + 1, QStringLiteral("*{} ")) + "</style>", false},
    };
    for (const FitCase& c : cases) {
        // FitsLayout and Parse must agree on every case: Parse, given nullptr, returns a value
        // exactly for HTML that fits.
        EXPECT_EQ(HtmlBound::FitsLayout(c.html), c.fits) << c.name;
        EXPECT_EQ(HtmlBound::Parse(c.html, nullptr).has_value(), c.fits) << c.name;
    }
    // Qt makes a table around a lone self-closed cell too.
    EXPECT_EQ(HtmlBound::Measure(u"<TD/>").TableDepth, 1);
}

// What Qt built of a body is measured again before layout, whatever the pre-scan estimated.
TEST(HtmlBound, TheTablesQtBuiltAreMeasuredAgain) {
    const QString cell = QStringLiteral("<table><tr><td>");
    // grid is one table of 40 rows of 40 closed cells, so 1600 cells at depth 1.
    const QString grid =
        "<table>" + times(40, "<tr>" + times(40, QStringLiteral("<td>x</td>")) + "</tr>") + "</table>";
    struct Case {
        const char* name;
        QString html;
        int depth;
        qint64 cells;
        bool fits;
    };
    // Each nested one-cell table adds one to both depth and cells, so n tables give depth n and n
    // cells.
    const std::vector<Case> cases = {
        {"no table", QStringLiteral("<b>x</b>"), 0, 0, true},
        {"tables nested up to the bound", times(HtmlBound::MaxTableDepth, cell) + "x",
         HtmlBound::MaxTableDepth, HtmlBound::MaxTableDepth, true},
        {"one table deeper", times(HtmlBound::MaxTableDepth + 1, cell) + "x", HtmlBound::MaxTableDepth + 1,
         HtmlBound::MaxTableDepth + 1, false},
        {"a 40 by 40 grid", grid, 1, 1600, false},
    };
    for (const Case& c : cases) {
        QTextDocument parsed;
        // Qt parses the HTML into a document first, so the cost comes from that document's frames,
        // not from the markup.
        QTextCursor(&parsed).insertFragment(QTextDocumentFragment::fromHtml(c.html));
        const TableCost cost = HtmlBound::MeasureTables(parsed.rootFrame());
        EXPECT_EQ(cost.Depth, c.depth) << c.name;
        EXPECT_EQ(cost.Cells, c.cells) << c.name;
        // The FitsLayout overload that takes a measured cost must agree with the expected fit.
        EXPECT_EQ(HtmlBound::FitsLayout(cost), c.fits) << c.name;
    }
}

// The composer's own output must stay rich. 500 lines are exported with ExportHtml and read back
// by FitsLayout, each holding plain text, a bold word, an emoticon and an address.
TEST(HtmlBound, TheComposersOwnBodiesStayRich) {
    Editor editor;
    QTextCursor cursor(editor.document());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (int line = 0; line < 500; ++line) {
        cursor.insertText(QStringLiteral("line %1 ").arg(line));
        cursor.insertText(QStringLiteral("bold"), bold);
        cursor.insertText(QStringLiteral(" :-) http://example.invalid/"), QTextCharFormat());
        cursor.insertBlock();
    }
    const QString html = QString::fromStdString(ExportHtml(*editor.document(), QStringLiteral("Untitled")));
    // On failure, the message shows how many elements Measure found.
    EXPECT_TRUE(HtmlBound::FitsLayout(html)) << HtmlBound::Measure(html).Elements << " elements";
}

TEST(HtmlBound, FlatteningKeepsTheTextAndItsLines) {
    // Each pair is HTML and its expected flat text. Head, title, style and script are dropped,
    // while paragraphs and br end lines. Known entities are decoded, but unknown ones and &#0;
    // stay as written. Cells are split by a space and rows by a line end. White space collapses
    // and is trimmed, and an unclosed tag runs to the next ">".
    const std::vector<std::pair<QString, QString>> cases = {
        {"<html><head><title>T</title><style>p { }</style></head><body><p>one &amp; two</p>"
         "<p>three<br>four</p><script>hidden</script></body></html>",
         "one & two\nthree\nfour"},
        {"&lt;b&gt; &#65;&#x42; &bogus; &#0; & x", "<b> AB &bogus; &#0; & x"},
        {"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>", "a b\nc"},
        {"  spread \r\n  over\tlines  ", "spread over lines"},
        {"<div <table>unclosed", "unclosed"},
    };
    for (const auto& [html, text] : cases)
        EXPECT_EQ(HtmlBound::Flatten(html), text) << html.toStdString();
}

TEST(HtmlBound, LongTextIsCutWithALineSayingSo) {
    // A text of exactly MaxPlainSize units is kept as it is. One unit more is cut back to
    // MaxPlainSize, then followed by a line end and CutLine.
    const QString shortText(HtmlBound::MaxPlainSize, u'a');
    EXPECT_EQ(HtmlBound::BoundedPlainText(shortText), shortText);
    const QString cut = HtmlBound::BoundedPlainText(shortText + u'b');
    EXPECT_EQ(cut, shortText + u'\n' + QLatin1String(HtmlBound::CutLine));
    // A character outside the basic plane is never cut in half.
    const QString wide = QString(HtmlBound::MaxPlainSize - 1, u'a') + QString::fromUcs4(U"\U0001F600") + u'c';
    // The pair would straddle the bound, so the cut falls before it, at MaxPlainSize - 1.
    EXPECT_TRUE(
        HtmlBound::BoundedPlainText(wide).startsWith(QString(HtmlBound::MaxPlainSize - 1, u'a') + u'\n'));
    // Flattening stops just past the bound, so that the cut shows.
    EXPECT_EQ(HtmlBound::Flatten(times(HtmlBound::MaxPlainSize * 2, QStringLiteral("<b>x</b>"))).size(),
              HtmlBound::MaxPlainSize + 1);
}

// The front of a longer body flattens to the start of the whole body's text, wherever the
// front ends: inside a tag, a comment, an entity or a word.
TEST(HtmlBound, TheFrontOfABodyFlattensToTheStartOfItsText) {
    // The bodies hold the places a cut can fall inside: a comment with ">", a quoted ">" in an
    // attribute, good and bad entities, a script, table cells and an unclosed tag.
    const std::vector<QString> bodies = {
        QStringLiteral("<html><head><title>T</title><style>p { }</style></head><body><p>one &amp; two</p>"
                       "<!-- a > b --><b title='x>y'>three</b>&lt;four&gt;<br>five &#233;&bogus six"
                       "<script>x < y</script>  seven</body></html>"),
        QStringLiteral("<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table><div <p>d</p>"),
    };
    for (const QString& body : bodies) {
        const QString whole = HtmlBound::Flatten(body);
        // Every prefix is tried, from empty to whole, so every cut point is covered. The flat
        // front may be shorter than the whole text but must never differ from its start.
        for (qsizetype end = 0; end <= body.size(); ++end) {
            const QString front = HtmlBound::FlattenFront(QStringView(body).left(end));
            EXPECT_TRUE(whole.startsWith(front)) << "cut at " << end << ": \"" << front.toStdString() << '"';
        }
        // Given the full body, FlattenFront must return the same text as Flatten.
        EXPECT_EQ(HtmlBound::FlattenFront(body), whole);
    }
}

} // namespace
