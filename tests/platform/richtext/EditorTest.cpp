/*
 * Drives a richtext::Editor widget through the system clipboard and its formatting calls. It then
 * reads back the document's fragments, image resources and plain text to check what a paste kept,
 * what it refused and when it emitted formatsLeftOut. Every paste goes through the paste helper,
 * because Editor::paste takes its data from the clipboard. The last test draws the emoticon strip
 * and checks that each cell holds a picture.
 */
#include "Editor.h"
#include "Document.h"
#include "Emoticons.h"
#include "HtmlBound.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>
#include <QTextFrame>
#include <QUrl>

#include "QtTestEnvironment.h"
#include "RedPicture.h"
#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// Registered with GoogleTest before any test runs, so that a QApplication exists for the widgets
// and the clipboard. The variable only lets the call sit at namespace scope.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

using kavio::test::hasRed;
using kavio::test::Red;

void paste(richtext::Editor& editor, QMimeData* data) {
    // QClipboard::setMimeData takes ownership of data. That is why each test passes a newly
    // allocated QMimeData and never deletes it.
    QApplication::clipboard()->setMimeData(data);
    editor.paste();
}

// The format of the first fragment whose text is the given one.
QTextCharFormat formatOf(const QTextDocument& doc, const QString& text) {
    // Fragments split wherever the character format changes, so text must match a whole run of one
    // format, as "one " does once "two" is bold.
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().text() == text)
                return it.fragment().charFormat();
    // When nothing matches, the test fails without stopping and a default format is returned, so
    // the caller's own expectations fail as well.
    ADD_FAILURE() << "no fragment " << text.toStdString();
    return {};
}

TEST(Editor, PastedHtmlKeepsItsStylesAndLoadsNoPictureFromAFileOrTheNetwork) {
    kavio::test::OutsidePictures outside;
    const QString& picture = outside.file;
    const QString& webPicture = outside.webPicture;

    richtext::Editor editor;
    editor.resize(400, 300);
    auto* data = new QMimeData;
    // The four img sources are the local file, the same file as a file: URL, the web picture and
    // the name of the editor's emoticon strip. Only the last may resolve.
    data->setHtml(
        QStringLiteral("<b>bold</b> <i>italic</i> <u>under</u> <span style=\"color:#00ff00\">green</span>"
                       "<img src=\"%1\"><img src=\"%2\"><img src=\"%3\"><img src=\"%4\">")
            .arg(picture, QUrl::fromLocalFile(picture).toString(), webPicture,
                 QString::fromLatin1(richtext::EmoticonStripName)));
    // Plain text is offered too. The style checks below show that the HTML was chosen over it.
    data->setText(QStringLiteral("plain"));
    paste(editor, data);
    editor.show();
    // The widget is grabbed after show so that anything it draws is in the image. hasRed on that
    // image then checks that no red was drawn.
    const QImage shown = editor.grab().toImage();
    QApplication::processEvents();

    EXPECT_EQ(outside.asked, 0);
    EXPECT_FALSE(hasRed(shown));
    EXPECT_FALSE(outside.web.hasPendingConnections());
    // Each outside address must be absent from the document's image resources, while the strip
    // name must resolve.
    for (const QString& name : {picture, QUrl::fromLocalFile(picture).toString(), webPicture})
        EXPECT_FALSE(editor.document()->resource(QTextDocument::ImageResource, QUrl(name)).isValid())
            << name.toStdString();
    // Our own pictures do answer.
    EXPECT_TRUE(
        editor.document()
            ->resource(QTextDocument::ImageResource, QUrl(QString::fromLatin1(richtext::EmoticonStripName)))
            .isValid());

    const QTextDocument& doc = *editor.document();
    EXPECT_EQ(formatOf(doc, QStringLiteral("bold")).fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatOf(doc, QStringLiteral("italic")).fontItalic());
    EXPECT_TRUE(formatOf(doc, QStringLiteral("under")).fontUnderline());
    EXPECT_EQ(formatOf(doc, QStringLiteral("green")).foreground().color(), QColor(0, 255, 0));
}

TEST(Editor, PasteTakesTextAndHtmlOnly) {
    richtext::Editor editor;
    auto* picture = new QMimeData;
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Red);
    picture->setImageData(image);
    // Clipboard data holding only an image inserts nothing.
    paste(editor, picture);
    EXPECT_TRUE(editor.toPlainText().isEmpty());

    auto* text = new QMimeData;
    text->setText(QStringLiteral("just <b>text</b>"));
    // Text is taken literally: the tags stay characters and make no bold run.
    paste(editor, text);
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("just <b>text</b>"));
}

// What the user pastes is the user's own text: no display bound applies to it.
TEST(Editor, ALongPasteIsKeptWhole) {
    QString lines;
    // Lines are added until the text passes 103000 characters. The assertion below checks that
    // this gives at least 1200 line ends.
    for (int i = 0; lines.size() < 103000; ++i)
        lines += QStringLiteral("line %1 of a long paste, kept whole to its very last word\n").arg(i);
    // The last line end is dropped so that the editor's plain text can equal the string exactly.
    lines.chop(1);
    ASSERT_GE(lines.count(u'\n'), 1200);
    richtext::Editor editor;
    QSignalSpy leftOut(&editor, &richtext::Editor::formatsLeftOut);
    auto* data = new QMimeData;
    data->setText(lines);
    paste(editor, data);
    EXPECT_EQ(editor.toPlainText(), lines);
    // formatsLeftOut must not be emitted for plain text, however long.
    EXPECT_EQ(leftOut.count(), 0);

    // HTML that fits keeps its formats, and nothing is said.
    editor.clear();
    auto* small = new QMimeData;
    small->setHtml(QStringLiteral("<b>bold</b> plain"));
    paste(editor, small);
    EXPECT_EQ(formatOf(*editor.document(), QStringLiteral("bold")).fontWeight(), QFont::Bold);
    EXPECT_EQ(leftOut.count(), 0);
}

// HTML too large or too deep for its formats to be laid out comes as its whole text, the
// clipboard's own text when it has one, and the editor says the formats were left out.
TEST(Editor, PastedHtmlBeyondTheBoundsOfLayoutComesAsItsWholeText) {
    richtext::Editor editor;
    QSignalSpy leftOut(&editor, &richtext::Editor::formatsLeftOut);
    auto* deep = new QMimeData;
    // 5000 unclosed cells would nest 5000 tables. No child frame under the root frame means no
    // table was built at all, and only the word is left.
    deep->setHtml(QStringLiteral("<table><tr><td>").repeated(5000) + QStringLiteral("deep"));
    paste(editor, deep);
    EXPECT_TRUE(editor.document()->rootFrame()->childFrames().isEmpty());
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("deep"));
    EXPECT_EQ(leftOut.count(), 1);

    // 470,000 characters of HTML without a plain form: its text, all of it.
    editor.clear();
    const QString paragraph = QStringLiteral("<p><b>bold</b> and <i>italic</i> words &amp; more</p>");
    // paragraph is 53 characters, so count is 470000 / 53 + 1 = 8868. The HTML is then 470004
    // characters, just past 470,000.
    const int count = 470000 / int(paragraph.size()) + 1;
    auto* large = new QMimeData;
    large->setHtml(paragraph.repeated(count));
    paste(editor, large);
    const QString text = editor.toPlainText();
    // Each paragraph flattens to the same sentence, so finding it count times shows that no
    // paragraph was lost. The absence of CutLine shows the text was not cut.
    EXPECT_EQ(text.count(QStringLiteral("bold and italic words & more")), count);
    EXPECT_FALSE(text.contains(QLatin1String(richtext::HtmlBound::CutLine)));
    // The spy counts across the whole test, so each refused paste adds one.
    EXPECT_EQ(leftOut.count(), 2);

    editor.clear();
    auto* both = new QMimeData;
    both->setHtml(QStringLiteral("<b>word</b> ").repeated(30000));
    both->setText(QStringLiteral("word ").repeated(30000));
    paste(editor, both);
    // When the clipboard has its own text, that text is pasted exactly, trailing space included,
    // rather than a flattening of the HTML.
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("word ").repeated(30000));
    EXPECT_EQ(leftOut.count(), 3);
}

TEST(Editor, StylesColourAndInsertionWorkOnTheSelection) {
    richtext::Editor editor;
    editor.setPlainText(QStringLiteral("one two\nthree"));
    // plainText gives line ends as "\r\n", unlike toPlainText.
    EXPECT_EQ(editor.plainText(), QStringLiteral("one two\r\nthree"));

    QTextCursor two = editor.textCursor();
    // Positions 4 to 7 select "two".
    two.setPosition(4);
    two.setPosition(7, QTextCursor::KeepAnchor);
    editor.setTextCursor(two);
    editor.toggleStyle(richtext::Editor::Style::Bold);
    editor.toggleStyle(richtext::Editor::Style::Italic);
    editor.toggleStyle(richtext::Editor::Style::Underline);
    // Italic is toggled twice, so it must end off while bold and underline stay on.
    editor.toggleStyle(richtext::Editor::Style::Italic);
    editor.setSelectionColor(QColor(1, 2, 3));
    const QTextCharFormat styled = formatOf(*editor.document(), QStringLiteral("two"));
    EXPECT_EQ(styled.fontWeight(), QFont::Bold);
    EXPECT_FALSE(styled.fontItalic());
    EXPECT_TRUE(styled.fontUnderline());
    EXPECT_EQ(editor.selectionColor(), QColor(1, 2, 3));
    EXPECT_EQ(formatOf(*editor.document(), QStringLiteral("one ")).fontWeight(), QFont::Normal);

    // The selection is replaced, so "two" becomes ":-)".
    editor.insertAtCaret(QStringLiteral(":-)"));
    EXPECT_EQ(editor.plainText(), QStringLiteral("one :-)\r\nthree"));

    QTextCursor plain = editor.textCursor();
    // In "one :-)\nthree" the block break is at 7, so position 9 lies inside "three" with nothing
    // selected. The expected colour there is the palette's text colour.
    plain.setPosition(9);
    editor.setTextCursor(plain);
    EXPECT_EQ(editor.selectionColor(), editor.palette().text().color());
}

TEST(Emoticons, TheStripHoldsThirtyDrawnPictures) {
    const QImage strip = richtext::EmoticonStrip();
    ASSERT_EQ(strip.size(), QSize(richtext::EmoticonColumns * richtext::EmoticonSize,
                                  richtext::EmoticonRows * richtext::EmoticonSize));
    // Cell i sits in column i % EmoticonColumns and row i / EmoticonColumns, and each cell is
    // EmoticonSize square.
    for (int i = 0; i < richtext::EmoticonColumns * richtext::EmoticonRows; ++i) {
        const QImage cell = strip.copy((i % richtext::EmoticonColumns) * richtext::EmoticonSize,
                                       (i / richtext::EmoticonColumns) * richtext::EmoticonSize,
                                       richtext::EmoticonSize, richtext::EmoticonSize);
        int opaque = 0;
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x)
                opaque += qAlpha(cell.pixel(x, y)) > 128;
        // A cell passes only with more than 30 pixels whose alpha is over 128, so a blank or
        // nearly blank cell fails.
        EXPECT_GT(opaque, 30) << "picture " << i;
    }
}

} // namespace
