/*
 * Tests the conversions between HSV and packed RGB. Hue is in degrees, saturation and value run
 * from 0 to 255, and colours are packed as 0xRRGGBB. HSVtoRGB is checked against a table that
 * includes hue 360 and 361; RGBtoHSV is checked on primaries, black and two rounding cases; then
 * each 15-degree saturated hue is converted both ways.
 */
#include "HSVLibrary.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct HsvCase {
    int H, S, V;
    int R, G, B;
};
void PrintTo(const HsvCase& c, std::ostream* os) {
    *os << "HSV(" << c.H << "," << c.S << "," << c.V << ")";
}

class HSVtoRGBCases : public ::testing::TestWithParam<HsvCase> {};

TEST_P(HSVtoRGBCases, GiveTheTabledColour) {
    const HsvCase& c = GetParam();
    // Preset to 1 so that a case expecting 0, such as hue 361, proves the function wrote every
    // output.
    uint8_t r = 1, g = 1, b = 1;
    HSVLibrary::HSVtoRGB(c.H, c.S, c.V, r, g, b);
    EXPECT_EQ(r, c.R);
    EXPECT_EQ(g, c.G);
    EXPECT_EQ(b, c.B);
}

// The divisor 15300 is 255*60: S and V scale by 255 and a sector spans 60 degrees.
INSTANTIATE_TEST_SUITE_P(Cases, HSVtoRGBCases,
                         ::testing::Values(HsvCase{360, 255, 255, 255, 0, 0}, // 360 reads as 0
                                           HsvCase{0, 0, 128, 128, 128, 128}, // grey
                                           HsvCase{361, 255, 255, 0, 0, 0},   // beyond the circle
                                           HsvCase{120, 255, 255, 0, 255, 0},
                                           HsvCase{240, 255, 255, 0, 0, 255},
                                           // f = 30 in sector 1: q truncates 255*255*30/15300
                                           HsvCase{90, 255, 255, 128, 255, 0},
                                           HsvCase{330, 128, 200, 200, 100, 150}));

// 0xFF0080 has red largest and blue 128 above green 0, so the raw hue is negative and 360 is
// added, giving 330. For 0x060303 the max is 6 and the min is 3, so S = 3*255/6 = 127.5, which
// becomes 128.
TEST(RGBtoHSV, PrimariesAndRounding) {
    int h = -1, s = -1, v = -1;
    HSVLibrary::RGBtoHSV(0xFF0000, h, s, v);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(s, 255);
    EXPECT_EQ(v, 255);
    HSVLibrary::RGBtoHSV(0x0000FF, h, s, v);
    EXPECT_EQ(h, 240);
    HSVLibrary::RGBtoHSV(0x000000, h, s, v);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(h, 0);
    // Red leads with blue above green: a negative hue comes round to the top of the circle.
    HSVLibrary::RGBtoHSV(0xFF0080, h, s, v);
    EXPECT_EQ(h, 330);
    // S = 3*255/6 = 127.5 rounds away from zero.
    HSVLibrary::RGBtoHSV(0x060303, h, s, v);
    EXPECT_EQ(s, 128);
}

// Packs the bytes as 0xRRGGBB. Hue may drift by 1 through integer steps, but saturation and value
// must come back exactly 255.
TEST(HSVRoundTrip, SaturatedColoursComeBack) {
    for (int h = 0; h < 360; h += 15) {
        uint8_t r, g, b;
        HSVLibrary::HSVtoRGB(h, 255, 255, r, g, b);
        int h2, s2, v2;
        HSVLibrary::RGBtoHSV((uint32_t{r} << 16) | (uint32_t{g} << 8) | b, h2, s2, v2);
        EXPECT_NEAR(h2, h, 1) << h;
        EXPECT_EQ(s2, 255) << h;
        EXPECT_EQ(v2, 255) << h;
    }
}

} // namespace
