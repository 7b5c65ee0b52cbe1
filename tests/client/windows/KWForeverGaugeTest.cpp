// The busy gauge, read back from its picture.
#include "KWForeverGauge.h"

#include "HSVLibrary.h"
#include "QtTestEnvironment.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Registers one Qt environment for the whole test program, so a QApplication exists before any
// gauge widget is made.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

// Expected pixel colours: the block's own colour, the empty inside of the bar, and the frame.
const QColor Gauge(0, 89, 132);
const QColor White(255, 255, 255);
const QColor Border(23, 58, 94);

// Each test gets a fresh gauge, 100 by 17 and shown, so grab() renders it at that size.
class Gauge100 : public ::testing::Test {
protected:
    void SetUp() override {
        gauge.resize(100, 17);
        gauge.show();
    }
    QImage picture() { return gauge.grab().toImage(); }
    // Ticks until the block's left edge is at x (moving right).
    void tickTo(int x) {
        while (gauge.Position() != x)
            gauge.Tick();
    }

    TKWForeverGauge gauge;
};

// Before Start no block is drawn: the frame shows on the top row and on both side columns, and the
// inside stays white.
TEST_F(Gauge100, StoppedItShowsTheFrameOnly) {
    const QImage img = picture();
    EXPECT_EQ(img.pixelColor(50, 0), Border);
    EXPECT_EQ(img.pixelColor(0, 8), Border);
    EXPECT_EQ(img.pixelColor(99, 8), Border);
    EXPECT_EQ(img.pixelColor(50, 8), White);
    EXPECT_EQ(img.pixelColor(0, 0), gauge.palette().color(QPalette::Window))
        << "corners take the parent's colour";
}

// Start sizes the block to half of the 100-pixel width and places it at -50, one block width left
// of the bar, so it slides in from outside.
TEST_F(Gauge100, TheBlockIsHalfTheWidthWithPaleTrailingBandsAndASaturatedLeadingEnd) {
    gauge.Start();
    EXPECT_EQ(gauge.BlockWidth(), 50);
    EXPECT_EQ(gauge.FTimer->interval(), 75);
    EXPECT_TRUE(gauge.FTimer->isActive());
    EXPECT_EQ(gauge.Position(), -50);
    // -50, -40, ... 10: the tick draws the block at x 10, then moves it on.
    tickTo(10);
    gauge.Tick();
    const QImage img = picture();
    int h, s, v;
    // Hue and value come from the gauge colour, which has the same value as Gauge, and saturation
    // is split into 20 equal steps. Band n uses n + 1 steps, so band 0 is the palest and band 19
    // is nearly fully saturated.
    HSVLibrary::RGBtoHSV(0x005984, h, s, v);
    const int step = s / 20;
    const auto band = [&](int n) {
        uint8_t r, g, b;
        HSVLibrary::HSVtoRGB(h, (n + 1) * step, v, r, g, b);
        return QColor(r, g, b);
    };
    // Bands are Round(50 / 20) = 2 pixels wide, palest at the trailing end.
    EXPECT_EQ(img.pixelColor(10, 8), band(0));
    EXPECT_EQ(img.pixelColor(11, 8), band(0));
    EXPECT_EQ(img.pixelColor(12, 8), band(1));
    EXPECT_EQ(img.pixelColor(49, 8), band(19));
    // They cover 40 pixels: the last 10 keep the gauge colour, with rounded leading corners.
    EXPECT_EQ(img.pixelColor(50, 8), Gauge);
    // Column 59 is the block's last column: row 3 lies outside its rounded corner and row 4 inside
    // it.
    EXPECT_EQ(img.pixelColor(59, 3), White);
    EXPECT_EQ(img.pixelColor(59, 4), Gauge);
    EXPECT_EQ(img.pixelColor(60, 8), White) << "nothing past the block";
}

// With the block at 0, column 0 is frame and columns 1 and 2 stay white, so the drawn block begins
// at column 3.
TEST_F(Gauge100, TheSideColumnsClipTheBlock) {
    gauge.Start();
    tickTo(0);
    gauge.Tick();
    const QImage img = picture();
    EXPECT_EQ(img.pixelColor(0, 8), Border);
    EXPECT_EQ(img.pixelColor(1, 8), White);
    EXPECT_EQ(img.pixelColor(2, 8), White);
    EXPECT_NE(img.pixelColor(3, 8), White);
}

// Within 40 ticks the block must reach the far side and come back. A left turn lands at 93 and
// happens only when one more step of 10 would carry the 50-pixel block's right edge past 96. A
// right turn resets the position to -50.
TEST_F(Gauge100, TheBlockTurnsAtTheFarSideAndComesBackFromTheLeftAgain) {
    gauge.Start();
    bool turnedLeft = false, turnedRight = false;
    int previous = gauge.Position();
    for (int i = 0; i < 40; ++i) {
        const bool wasRight = gauge.MovingRight();
        gauge.Tick();
        if (wasRight && !gauge.MovingRight()) {
            turnedLeft = true;
            EXPECT_EQ(gauge.Position(), 96 - 3);
            EXPECT_GT(previous + 10 + 50, 96);
        }
        if (!wasRight && gauge.MovingRight()) {
            turnedRight = true;
            EXPECT_EQ(gauge.Position(), -50);
        }
        previous = gauge.Position();
    }
    EXPECT_TRUE(turnedLeft);
    EXPECT_TRUE(turnedRight);
}

// With the block at 20 it covers column 60 in the gauge colour; Stop halts the timer and repaints
// the bar empty.
TEST_F(Gauge100, StopLeavesTheBarEmpty) {
    gauge.Start();
    tickTo(20);
    gauge.Tick();
    EXPECT_EQ(picture().pixelColor(60, 8), Gauge);
    gauge.Stop();
    EXPECT_FALSE(gauge.FTimer->isActive());
    EXPECT_EQ(picture().pixelColor(60, 8), White);
}

// Two sizes are tried, 5 pixels high and 1 pixel wide. After Start and twelve ticks, no pixel
// inside the frame and its side columns may carry the gauge colour.
TEST(GaugeSmall, UnderSevenPixelsHighOrWithNoBlockWidthOnlyTheFrameIsDrawn) {
    for (const QSize size : {QSize(100, 5), QSize(1, 17)}) {
        TKWForeverGauge gauge;
        gauge.resize(size);
        gauge.show();
        gauge.Start();
        for (int i = 0; i < 12; ++i)
            gauge.Tick();
        const QImage img = gauge.grab().toImage();
        for (int x = 3; x < size.width() - 3; ++x)
            for (int y = 1; y < size.height() - 1; ++y)
                ASSERT_NE(img.pixelColor(x, y), Gauge) << x << "," << y;
    }
}

// A requested step count of 0 reads back as 1.
TEST(GaugeSteps, ZeroStepsAreStoredAsOne) {
    TKWForeverGauge gauge;
    gauge.SetColorSteps(0);
    EXPECT_EQ(gauge.ColorSteps(), 1);
}

} // namespace
