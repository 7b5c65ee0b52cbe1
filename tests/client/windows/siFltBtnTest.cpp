// The flat button: glyph cells and looks, read back from its picture.
#include "siFltBtn.h"

#include "QtTestEnvironment.h"

#include <QApplication>
#include <QEnterEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

namespace {

[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

// A strip's size and the glyph count the button should derive from it.
struct GlyphCase {
    int width, height, cells;
};
void PrintTo(const GlyphCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height;
}

class GlyphCount : public ::testing::TestWithParam<GlyphCase> {};

// The count is preset to 3, then derived from the strip: 64x16 gives 4 cells of 16 and 32x16 gives
// 2. Both 80x16 (five cells) and 40x16 (not whole cells) give 1.
TEST_P(GlyphCount, ComesFromTheStripsShape) {
    TsiFlatBtn button;
    button.SetNumGlyphs(3);
    QImage strip(GetParam().width, GetParam().height, QImage::Format_ARGB32);
    strip.fill(Qt::red);
    button.SetGlyph(strip);
    EXPECT_EQ(button.NumGlyphs(), GetParam().cells);
    button.show();
    (void)button.grab(); // paints without dividing by zero
}

INSTANTIATE_TEST_SUITE_P(Cases, GlyphCount,
                         ::testing::Values(GlyphCase{64, 16, 4}, GlyphCase{80, 16, 1}, GlyphCase{40, 16, 1},
                                           GlyphCase{16, 16, 1}, GlyphCase{32, 16, 2},
                                           GlyphCase{0, 0, 3} // an empty glyph keeps the count
                                           ));

// Counts outside one to four are clamped: 7 becomes 4 and 0 becomes 1.
TEST(FlatButtonCount, IsKeptWithinOneToFour) {
    TsiFlatBtn button;
    button.SetNumGlyphs(7);
    EXPECT_EQ(button.NumGlyphs(), 4);
    button.SetNumGlyphs(0);
    EXPECT_EQ(button.NumGlyphs(), 1);
}

// A strip of cells in four plain colours: normal, disabled, hot, pressed.
const QColor Cells[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 255, 0)};

// Lays 16 by 16 cells side by side, cell n filled with Cells[n], so a strip can have at most four
// cells.
QImage strip(int cells) {
    QImage img(16 * cells, 16, QImage::Format_ARGB32);
    for (int n = 0; n < cells; ++n)
        for (int x = 0; x < 16; ++x)
            for (int y = 0; y < 16; ++y)
                img.setPixelColor(n * 16 + x, y, Cells[n]);
    return img;
}

class FlatButtonLooks : public ::testing::Test {
protected:
    void SetUp() override {
        button.resize(120, 30);
        button.SetCaption("Go");
        button.show();
    }
    // The colour in the middle of the glyph, offset by the pressed look's shift.
    QColor glyphColour(int shift = 0) {
        const QImage img = button.grab().toImage();
        // GlyphPos is the glyph's top-left; adding 8 reaches the middle of a 16-pixel cell, and
        // shift follows the pressed offset.
        return img.pixelColor(button.GlyphPos() + QPoint(8 + shift, 8 + shift));
    }
    void enter() {
        // Sends the enter event straight to the button, so it takes its hover look without a
        // pointer moving.
        QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&button, &e);
    }

    TsiFlatBtn button;
};

// Cells map normal 0, disabled 1, hover 2, pressed 3. After release the pointer is still inside,
// so the hover cell returns.
TEST_F(FlatButtonLooks, FourCellsFollowTheState) {
    button.SetGlyph(strip(4));
    EXPECT_EQ(glyphColour(), Cells[0]);
    enter();
    EXPECT_EQ(glyphColour(), Cells[2]) << "hover";
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(glyphColour(2), Cells[3]) << "pressed, 2 pixels down and right";
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(glyphColour(), Cells[2]);
    button.setEnabled(false);
    EXPECT_EQ(glyphColour(), Cells[1]) << "disabled";
}

// With only two cells, the centre shows neither cell 0 nor cell 2 while hovered, and not cell 0
// while pressed.
TEST_F(FlatButtonLooks, TwoCellsDrawNoGlyphWhileHoveredOrPressed) {
    button.SetGlyph(strip(2));
    EXPECT_EQ(glyphColour(), Cells[0]);
    enter();
    EXPECT_NE(glyphColour(), Cells[0]);
    EXPECT_NE(glyphColour(), Cells[2]);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_NE(glyphColour(2), Cells[0]);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
    button.setEnabled(false);
    EXPECT_EQ(glyphColour(), Cells[1]);
}

// Square corners keep the edge pixels plain. Pixel (60,0) is the middle of the 120-wide top edge;
// hover paints it in the top colour and pressing paints it in the bottom one.
TEST_F(FlatButtonLooks, HoverDrawsARaisedOutlineThatTheNormalLookLacks) {
    const QColor top(200, 0, 200), bottom(0, 100, 100);
    button.SetA3DTopCl(top);
    button.SetA3DBotCl(bottom);
    button.SetElliptic(false);
    const QImage normal = button.grab().toImage();
    EXPECT_NE(normal.pixelColor(1, 0), top);
    enter();
    EXPECT_EQ(button.grab().toImage().pixelColor(60, 0), top);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(button.grab().toImage().pixelColor(60, 0), bottom) << "pressed swaps the colours";
}

// Alignment is read after a grab because painting sets it. The long caption's left edge, 16 + 120
// / 8 + 2 = 33, is the glyph width plus an eighth of the button width plus 2.
TEST_F(FlatButtonLooks, ALongCaptionBesideALeftGlyphIsLeftAligned) {
    button.SetGlyph(strip(1));
    (void)button.grab();
    EXPECT_EQ(button.TextAlignment(), Qt::AlignHCenter);
    button.SetCaption("A caption far too long for this button");
    (void)button.grab();
    EXPECT_EQ(button.TextAlignment(), Qt::AlignLeft);
    EXPECT_EQ(button.TextRect().left(), 16 + 120 / 8 + 2);
}

// A press at 5,5 released at 500,5, outside the 120-wide button, adds no click.
TEST_F(FlatButtonLooks, AClickFiresOnRelease) {
    int clicks = 0;
    button.OnClick = [&](TsiFlatBtn*) { ++clicks; };
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(500, 5));
    EXPECT_EQ(clicks, 1) << "released outside";
}

} // namespace
