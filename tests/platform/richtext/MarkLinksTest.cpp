/*
 * Checks richtext::MarkLinks, which finds web addresses in a QTextDocument's text and marks them
 * as links. It runs on a table of texts and on edits made after a first marking. The return value
 * is checked every time: true when the pass changed the document, false when it found nothing to
 * change. So each marking is followed either by a second pass that must return false, or by an
 * edit before the next pass.
 */
#include "MarkLinks.h"

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "DocumentParts.h"
#include "QtTestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QGuiApplication>);

using kavio::test::Links;

// Links are read with the shared test helper; each expected entry gives the marked text, then its
// target.
Links linksOf(const QTextDocument& doc) {
    return kavio::test::links(doc);
}

// Replaces the characters [at, at + length) of the document with text, which takes the
// format of the text before it.
void edit(QTextDocument& doc, int at, int length, const QString& text) {
    QTextCursor cursor(&doc);
    cursor.setPosition(at);
    cursor.setPosition(at + length, QTextCursor::KeepAnchor);
    // With no format given, the inserted text takes the cursor's format, which is that of the
    // character before at.
    cursor.insertText(text);
}

// Inserts unformatted text.
void insertPlain(QTextDocument& doc, int at, const QString& text) {
    QTextCursor cursor(&doc);
    cursor.setPosition(at);
    // The empty format keeps the inserted text free of the link format next to it.
    cursor.insertText(text, QTextCharFormat());
}

struct LinkCase {
    std::string name;
    QString text;
    Links expected;
};

// Names each parameterised case by its name in the test output.
void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.name;
}

class MarkLinksCases : public ::testing::TestWithParam<LinkCase> {};

TEST_P(MarkLinksCases, MarksExactlyTheAddresses) {
    QTextDocument doc;
    doc.setPlainText(GetParam().text);
    // MarkLinks reports a change exactly when the text has addresses to mark.
    EXPECT_EQ(richtext::MarkLinks(doc), !GetParam().expected.empty());
    EXPECT_THAT(linksOf(doc), ElementsAreArray(GetParam().expected));
    // A second pass finds the document as it wants it.
    EXPECT_FALSE(richtext::MarkLinks(doc));
}

INSTANTIATE_TEST_SUITE_P(
    Table, MarkLinksCases,
    ::testing::Values(
        LinkCase{"http",
                 "see http://example.com/a?b=1 now",
                 {{"http://example.com/a?b=1", "http://example.com/a?b=1"}}},
        LinkCase{"https_with_closing_dot",
                 "at https://kavio.example/x.",
                 {{"https://kavio.example/x", "https://kavio.example/x"}}},
        LinkCase{"www_gets_a_scheme", "(www.example.org)", {{"www.example.org", "http://www.example.org"}}},
        LinkCase{"any_case_and_two_lines",
                 "HTTP://A.B\nand WWW.c.d",
                 {{"HTTP://A.B", "HTTP://A.B"}, {"WWW.c.d", "http://WWW.c.d"}}},
        LinkCase{"not_addresses", "wwwexample xhttp://a.b www. ftp://c.d http:", {}},
        LinkCase{"a_picture_ends_it",
                 QStringLiteral("http://a.b/\uFFFCx www.c.d\uFFFC"),
                 {{"http://a.b/", "http://a.b/"}, {"www.c.d", "http://www.c.d"}}}));

TEST(MarkLinks, TextEditedAwayFromAnAddressLosesLinkUnderlineAndColour) {
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("go http://a.com now"));
    ASSERT_TRUE(richtext::MarkLinks(doc));

    edit(doc, 7, 1, QString()); // "http//a.com"
    // Taking the link away changes the document, so the pass returns true.
    EXPECT_TRUE(richtext::MarkLinks(doc));
    EXPECT_THAT(linksOf(doc), IsEmpty());
    QTextCursor at(&doc);
    // Position 8 lies inside what was the link. Underline, colour and target must all be gone, not
    // just the target.
    at.setPosition(8);
    EXPECT_FALSE(at.charFormat().fontUnderline());
    EXPECT_FALSE(at.charFormat().hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_FALSE(at.charFormat().hasProperty(QTextFormat::AnchorHref));
}

TEST(MarkLinks, FollowsAnAddressThatGrowsAndLeavesOneThatOnlyMoved) {
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("www.a.com"));
    ASSERT_TRUE(richtext::MarkLinks(doc));

    // Plain text before the link only moves it from 0 to 4, so the pass has nothing to change.
    insertPlain(doc, 0, QStringLiteral("see "));
    EXPECT_FALSE(richtext::MarkLinks(doc));
    EXPECT_THAT(linksOf(doc), ElementsAreArray(Links{{"www.a.com", "http://www.a.com"}}));

    // The link now ends at 13. The inserted "/x" takes the link's format, and the pass widens the
    // link and its target to the longer address.
    edit(doc, 13, 0, QStringLiteral("/x"));
    EXPECT_TRUE(richtext::MarkLinks(doc));
    EXPECT_THAT(linksOf(doc), ElementsAreArray(Links{{"www.a.com/x", "http://www.a.com/x"}}));
}

} // namespace
