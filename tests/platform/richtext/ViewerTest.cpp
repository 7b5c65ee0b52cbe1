/*
 * Drives richtext::Viewer through its public calls and checks what ends up in its QTextDocument,
 * its grabbed pixels, its mime data and the clipboard. Each test builds its own viewer and feeds
 * it HTML or plain text with appendHtml or appendPlainText; some then call markLinks so addresses
 * are found in text already in place. Helpers from DocumentParts turn the document into paragraph
 * texts, picture names or link pairs to compare against. OutsidePictures from RedPicture.h makes
 * any outside load visible, as red pixels, a counted resource request or a pending connection.
 * DraggingViewer exposes the protected mime-data hook so a drag's contents can be read without a
 * real drag.
 */
#include "Viewer.h"
#include "Document.h"
#include "HtmlBound.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include "DocumentParts.h"
#include "QtTestEnvironment.h"
#include "RedPicture.h"
#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string_view>

namespace {

using ::testing::ElementsAre;

// AddGlobalTestEnvironment takes ownership and runs the environment before the first test, so
// widgets can be built; the variable exists only so the call happens during static initialisation.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

using kavio::test::hasRed;
using kavio::test::Red;

using kavio::test::pictures;

// Names the shared paragraphs helper in this file's terms; tests compare its result with
// ElementsAre.
std::vector<QString> blocks(const QTextDocument& doc) {
    return kavio::test::paragraphs(doc);
}

// Every outside source is tried in one body: a linked stylesheet, a script, a CSS background
// image, img tags with a file URL, a bare path and a web URL, and a table background. The test
// passes only if none reached the resource provider, none painted red and nothing connected to the
// local server.
TEST(Viewer, AHostileBodyLoadsNothingFromAFileOrTheNetwork) {
    kavio::test::OutsidePictures outside;
    const QString& picture = outside.file;
    const QString& webPicture = outside.webPicture;
    // A sheet that would paint the body red, so a loaded stylesheet also shows in the grab.
    const QString sheet = QString::fromStdString(outside.dir.file("red.css"));
    {
        QFile f(sheet);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("body { background-color: #ff0000; }");
    }
    richtext::Viewer viewer;
    viewer.resize(400, 300);
    // %2 is the picture as a file URL and %3 the same file as a plain path, so both forms of local
    // reference are covered; %4 is the address of the listening local server.
    viewer.appendHtml(
        QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%1\"><script>alert(1)</script></head>"
                       "<body><p style=\"background-image: url('%2')\">text</p>"
                       "<img src=\"%2\"><img src=\"%3\"><img src=\"%4\"><table background=\"%2\"><tr><td>"
                       "x</td></tr></table></body></html>")
            .arg(QUrl::fromLocalFile(sheet).toString(), QUrl::fromLocalFile(picture).toString(), picture,
                 webPicture));
    // Grabbing forces layout and painting, when pictures would be asked for; processEvents
    // afterwards lets a queued connection attempt reach the server before it is checked.
    viewer.show();
    const QImage shown = viewer.grab().toImage();
    QApplication::processEvents();

    // asked counts calls to the default resource provider that OutsidePictures installs, so zero
    // means no request for any of these URLs reached it.
    EXPECT_EQ(outside.asked, 0);
    EXPECT_FALSE(hasRed(shown));
    // A pending connection would mean something tried to fetch the web picture itself rather than
    // through the resource provider.
    EXPECT_FALSE(outside.web.hasPendingConnections());
    // Script content must be dropped, not shown as text, while the body's own text stays.
    EXPECT_FALSE(viewer.toPlainText().contains(QStringLiteral("alert")));
    EXPECT_TRUE(viewer.toPlainText().contains(QStringLiteral("text")));
}

// CRLF, LF and a lone CR each end a line, so the input gives four paragraphs with the markup kept
// as literal text; the second append adds a fifth paragraph after them rather than replacing them.
TEST(Viewer, PlainTextShowsAsPlainTextOneParagraphPerLine) {
    richtext::Viewer viewer;
    viewer.appendPlainText(QStringLiteral("one\r\n<b>two</b>\nthree\rfour"));
    EXPECT_THAT(blocks(*viewer.document()), ElementsAre("one", "<b>two</b>", "three", "four"));
    viewer.appendPlainText(QStringLiteral("five"));
    EXPECT_THAT(blocks(*viewer.document()), ElementsAre("one", "<b>two</b>", "three", "four", "five"));
}

// ":-)" and ":)" both map to tile 0, so they must give the same picture name, and the lower-case
// "brb" in the text must still match the code "BRB".
TEST(Viewer, EmoticonCodesBecomeTheirTilesWithoutRegardToCase) {
    richtext::Viewer viewer;
    viewer.setEmoticons({{QStringLiteral(":-)"), 0},
                         {QStringLiteral("BRB"), 25},
                         {QStringLiteral(":)"), 0},
                         {QStringLiteral(";)"), 7}});
    // Five codes in order give five pictures: ":-)", ":)", "brb", ";)", ":-)"; so names[0],
    // names[1] and names[4] share a tile while names[2] uses tile 25.
    viewer.appendPlainText(QStringLiteral("hi :-) and :) then brb ;) :-)"));
    const std::vector<QString> names = pictures(*viewer.document());
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[0], names[1]) << "\":-)\" and \":)\" are the same picture";
    EXPECT_EQ(names[0], names[4]);
    EXPECT_NE(names[2], names[0]);
    // A matched code is replaced by its picture, so its letters no longer appear in the plain
    // text.
    EXPECT_FALSE(viewer.toPlainText().contains(QStringLiteral("brb")));
    for (const QString& name : names) {
        // Each picture name must resolve through the document to a 16 by 16 QImage.
        const QVariant tile = viewer.document()->resource(QTextDocument::ImageResource, QUrl(name));
        ASSERT_EQ(tile.userType(), QMetaType::QImage) << name.toStdString();
        EXPECT_EQ(tile.value<QImage>().size(), QSize(16, 16));
    }
}

// Links are marked from the text before emoticon codes become pictures: a code inside an
// address stays text, and a picture ends an address.
TEST(Viewer, AnEmoticonCodeInsideAWebAddressStaysPartOfItsLink) {
    // links holds the expected pairs of shown text and target; pictures counts the emoticons
    // expected in the document.
    struct Case {
        const char* name;
        QString text;
        kavio::test::Links links;
        size_t pictures;
    };
    const std::vector<Case> cases = {
        {"a code in the host",
         QStringLiteral("see http://brb.example.invalid/page now"),
         {{"http://brb.example.invalid/page", "http://brb.example.invalid/page"}},
         0},
        {"codes in the path, one after",
         QStringLiteral("www.example.invalid/:-)/BRB :)"),
         {{"www.example.invalid/:-)/BRB", "http://www.example.invalid/:-)/BRB"}},
         1},
        {"a smile closing the address",
         QStringLiteral("at http://example.invalid/:) and :-)"),
         {{"http://example.invalid/", "http://example.invalid/"}},
         2},
    };
    // Each case runs as plain text and as bold HTML, so the same result must hold in a plain
    // paragraph and inside a formatted run.
    for (bool html : {false, true})
        for (const Case& c : cases) {
            richtext::Viewer viewer;
            // BRB is a code here, so the first case checks that a code inside a host name is not
            // replaced.
            viewer.setEmoticons(
                {{QStringLiteral(":-)"), 0}, {QStringLiteral("BRB"), 25}, {QStringLiteral(":)"), 0}});
            if (html)
                viewer.appendHtml("<p><b>" + c.text + "</b></p>");
            else
                viewer.appendPlainText(c.text);
            viewer.markLinks();
            // Links and pictures are read back from the document's formats, not from the viewer's
            // plain text.
            EXPECT_EQ(kavio::test::links(*viewer.document()), c.links) << c.name << (html ? " (html)" : "");
            EXPECT_EQ(pictures(*viewer.document()).size(), c.pictures) << c.name << (html ? " (html)" : "");
        }
}

// Qt asks the viewer for the mime data of a copy and of a drag alike.
class DraggingViewer : public richtext::Viewer {
public:
    using Viewer::createMimeDataFromSelection;
};

// 0x200B is the zero width space the viewer adds as a place to wrap inside long runs; copies,
// drags and selections must give the text without the added ones.
TEST(Viewer, CopiedDraggedAndSelectedTextHoldsNoPlaceToWrap) {
    const QChar wrapPlace(0x200B);
    // A long link and a long run of no-break spaces get places to wrap; the body's own zero
    // width space stays.
    const QString body = QStringLiteral("see http://example.invalid/") + QString(200, u'a') +
                         QStringLiteral(" own") + wrapPlace + QStringLiteral("space ") +
                         QString(300, QChar::Nbsp) + u'!';
    // Exported plain text turns no-break spaces into ordinary spaces, while the body's own zero
    // width space stays.
    const QString asPlainText = QString(body).replace(QChar::Nbsp, u' ');
    DraggingViewer viewer;
    viewer.appendPlainText(body);
    viewer.markLinks();
    // More than five places to wrap shows the viewer added its own beyond the body's single one,
    // so the checks below really test their removal.
    ASSERT_GT(viewer.toPlainText().count(wrapPlace), 5);

    viewer.selectAll();
    // Qt builds a drag's data through this hook, so calling it directly checks both the text and
    // the HTML a drag would carry.
    const std::unique_ptr<QMimeData> dragged(viewer.createMimeDataFromSelection());
    EXPECT_EQ(dragged->text(), asPlainText);
    EXPECT_EQ(QTextDocumentFragment::fromHtml(dragged->html()).toPlainText(), asPlainText);
    viewer.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), asPlainText);
    // selectedText keeps the no-break spaces, so it must equal body exactly, with only the added
    // wrap places gone.
    EXPECT_EQ(viewer.selectedText(), body);

    // characterCount includes the block's closing separator, so characterCount() - 2 is just
    // before the final '!'; the selection spans from after the first character to before the last.
    QTextCursor inside(viewer.document());
    inside.setPosition(1);
    inside.setPosition(viewer.document()->characterCount() - 2, QTextCursor::KeepAnchor);
    viewer.setTextCursor(inside);
    EXPECT_EQ(viewer.selectedText(), body.mid(1, body.size() - 2));
    const std::unique_ptr<QMimeData> part(viewer.createMimeDataFromSelection());
    EXPECT_EQ(part->text(), asPlainText.mid(1, body.size() - 2));
}

// A click on a link must emit linkClicked with its URL while the document stays put: source()
// stays empty and the text is unchanged, so the viewer did not navigate.
TEST(Viewer, AClickedLinkIsReportedAndNotFollowed) {
    richtext::Viewer viewer;
    viewer.resize(400, 200);
    viewer.appendPlainText(QStringLiteral("see http://example.invalid/page now"));
    // markLinks is expected to report that it marked a link in this text.
    EXPECT_TRUE(viewer.markLinks());
    viewer.show();
    // Waiting for exposure makes cursorRect give on-screen coordinates before the click is sent.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    QSignalSpy clicked(&viewer, &richtext::Viewer::linkClicked);
    QTextCursor onLink(viewer.document());
    onLink.setPosition(8);
    const QPoint at = viewer.cursorRect(onLink).center();
    QTest::mouseClick(viewer.viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toUrl(), QUrl(QStringLiteral("http://example.invalid/page")));
    EXPECT_TRUE(viewer.source().isEmpty());
    EXPECT_TRUE(viewer.toPlainText().contains(QStringLiteral("see http://example.invalid/page now")));
}

// Bodies that froze the client for minutes, or overflowed its stack in Qt's layout, show as
// their text, cut to a bound, and the viewer lays them out and paints them.
TEST(Viewer, BodiesBeyondTheBoundsOfLayoutShowAsTheirBoundedText) {
    const QString cut = QLatin1String(richtext::HtmlBound::CutLine);
    // Each nesting must collapse to the single paragraph "deep" with no child frames, and the
    // viewer must still grab to a non-null image.
    const std::vector<std::pair<const char*, QString>> deep = {
        {"18 nested tables", QStringLiteral("<table><tr><td>").repeated(18) + "deep"},
        {"5,000 nested tables", QStringLiteral("<table><tr><td>").repeated(5000) + "deep"},
        {"100,000 nested divs", QStringLiteral("<div>").repeated(100000) + "deep"},
    };
    for (const auto& [name, html] : deep) {
        richtext::Viewer viewer;
        viewer.resize(400, 300);
        viewer.appendHtml(html);
        EXPECT_THAT(blocks(*viewer.document()), ElementsAre("deep")) << name;
        EXPECT_TRUE(viewer.document()->rootFrame()->childFrames().isEmpty()) << name;
        EXPECT_FALSE(viewer.grab().isNull()) << name;
    }

    richtext::Viewer viewer;
    viewer.resize(400, 300);
    // 10 << 20 >> 3 is 1,310,720 copies of the 8-character "<b>x</b>", 10 MiB of markup whose text
    // is one word of that many x's; it must come back as MaxPlainSize x's, then the cut line as a
    // second paragraph.
    viewer.appendHtml(QStringLiteral("<b>x</b>").repeated(10 << 20 >> 3)); // 10 MB
    std::vector<QString> shown = blocks(*viewer.document());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], cut);
    shown[0].remove(QChar(0x200B)); // the places to wrap the one long word
    EXPECT_EQ(shown[0], QString(richtext::HtmlBound::MaxPlainSize, u'x'));
    EXPECT_FALSE(viewer.grab().isNull());

    viewer.clear();
    // 2 << 20 is 2,097,152 lines of six characters; the result must be exactly MaxLines paragraphs
    // followed by the cut line.
    viewer.appendPlainText(QStringLiteral("line\r\n").repeated(2 << 20)); // 12 MB
    const std::vector<QString> lines = blocks(*viewer.document());
    // Short lines meet the line bound long before the character bound.
    EXPECT_EQ(lines.size(), size_t(richtext::DisplayBounds::MaxLines + 1));
    EXPECT_EQ(lines.back(), cut);
    EXPECT_FALSE(viewer.grab().isNull());
}

// The line saying the rest is not shown is ours, not the body's: a quote, a copy or a drag of
// the whole body leaves it out, so it never becomes text the user sends.
TEST(Viewer, TheNoteThatTheRestIsNotShownIsNeverCopiedOrQuoted) {
    const QString cut = QLatin1String(richtext::HtmlBound::CutLine);
    // 100 characters past the bound makes each body long enough to be cut; each "word " is five
    // characters, so over / 5 copies reach just past it.
    const qsizetype over = richtext::HtmlBound::MaxPlainSize + 100;
    // The "flattened" body is 1 << 20 copies of "<b>x</b>", 8 MiB of markup that comes out as one
    // long word.
    const std::vector<std::pair<const char*, QString>> bodies = {
        {"plain", QStringLiteral("word ").repeated(over / 5)},
        {"rich",
         QStringLiteral("<p><b>") + QStringLiteral("word ").repeated(over / 5) + QStringLiteral("</b></p>")},
        {"flattened", QStringLiteral("<b>x</b>").repeated(1 << 20)},
    };
    for (const auto& [name, body] : bodies) {
        DraggingViewer viewer;
        if (name == std::string_view("plain"))
            viewer.appendPlainText(body);
        else
            viewer.appendHtml(body);
        // Each body must have been cut, otherwise the absence checks below would prove nothing.
        ASSERT_TRUE(viewer.toPlainText().endsWith(cut)) << name;
        viewer.selectAll();
        EXPECT_FALSE(viewer.selectedText().contains(cut)) << name;
        // Select-all must still give nearly the whole shown text, so the cut line is left out
        // rather than the selection being emptied.
        EXPECT_GT(viewer.selectedText().size(), richtext::HtmlBound::MaxPlainSize - 100) << name;
        const std::unique_ptr<QMimeData> dragged(viewer.createMimeDataFromSelection());
        EXPECT_FALSE(dragged->text().contains(cut)) << name;
        EXPECT_FALSE(dragged->html().contains(cut)) << name;
        viewer.copy();
        EXPECT_FALSE(QApplication::clipboard()->text().contains(cut)) << name;
    }
}

// Nested tables collapse to their cell texts in reading order, one paragraph per cell, with no
// frames left in the document.
TEST(Viewer, ATableShowsAsTheTextOfItsCells) {
    richtext::Viewer viewer;
    viewer.appendHtml(QStringLiteral("<table><tr><td><table><tr><td><b>inner</b></td></tr></table></td>"
                                     "<td>next</td></tr></table>"));
    EXPECT_TRUE(viewer.document()->rootFrame()->childFrames().isEmpty());
    EXPECT_THAT(blocks(*viewer.document()), ElementsAre("inner", "next"));
}

} // namespace
