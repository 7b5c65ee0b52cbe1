/*
 * Exports QTextDocuments with richtext::ExportHtml and checks the bytes it returns. The title must
 * come from the argument, escaped, and every line end must be CR LF. The body tags must be written
 * once, in capitals, around the content, and long runs of text must come out whole.
 */
#include "ExportHtml.h"

#include <QGuiApplication>

#include "QtTestEnvironment.h"

#include <QTextCursor>
#include <QTextDocument>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QGuiApplication>);

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // Each search restarts one past the last match, so overlapping matches are counted too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(ExportHtml, WritesTitleCrLfLinesAndCapitalBodyTags) {
    QTextDocument doc;
    doc.setMetaInformation(QTextDocument::DocumentTitle, QStringLiteral("Old"));
    // Text that looks like the marks a reader looks for stays text.
    doc.setPlainText(QStringLiteral("first line\nsecond </BODY> <body> \u00e9t\u00e9"));
    QTextCursor bold(&doc);
    bold.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    bold.mergeCharFormat(format);

    const std::string html = richtext::ExportHtml(doc, QStringLiteral("Untitled & <new>"));

    EXPECT_THAT(html, HasSubstr("<title>Untitled &amp; &lt;new&gt;</title>"));
    // The document's own title "Old" must not appear, because the argument replaces it.
    EXPECT_THAT(html, Not(HasSubstr("Old")));
    // Every "\n" must belong to a "\r\n"; a bare line end would make the first count larger.
    EXPECT_EQ(count(html, "\n"), count(html, "\r\n"));
    EXPECT_GT(count(html, "\r\n"), 1u);
    // Exactly one of each capital tag, and no lowercase one, shows that the tags typed in the text
    // were escaped, as the last check confirms.
    EXPECT_EQ(count(html, "<BODY"), 1u);
    EXPECT_EQ(count(html, "</BODY>"), 1u);
    EXPECT_THAT(html, Not(HasSubstr("<body")));
    EXPECT_LT(html.find("<BODY"), html.find("first line"));
    EXPECT_LT(html.find("\u00e9t\u00e9"), html.find("</BODY>"));
    EXPECT_THAT(html, HasSubstr("font-weight"));
    EXPECT_THAT(html, HasSubstr("&lt;/BODY&gt;"));
}

TEST(ExportHtml, EmptyDocumentStillHasTheBodyElement) {
    QTextDocument doc;
    const std::string html = richtext::ExportHtml(doc, QStringLiteral("Untitled"));
    EXPECT_THAT(html, HasSubstr("<title>Untitled</title>"));
    EXPECT_LT(html.find("<BODY"), html.find("</BODY>"));
}

TEST(ExportHtml, LongLinesKeepEveryCharacter) {
    // Characters outside the basic plane are two UTF-16 units and land on every possible
    // boundary of the writer's pieces.
    QString text;
    std::string expected;
    // 1500 copies of a letter plus a character outside the basic plane, three UTF-16 units per
    // copy and 4500 in all. expected holds the bytes each copy must become.
    for (int i = 0; i < 1500; ++i) {
        text += QStringLiteral("a\U0001F600");
        expected += "a\xF0\x9F\x98\x80";
    }
    QTextDocument doc;
    doc.setPlainText(text);
    // The whole run must appear in one piece, with no character split or dropped.
    EXPECT_THAT(richtext::ExportHtml(doc, QStringLiteral("t")), HasSubstr(expected));
}

} // namespace
