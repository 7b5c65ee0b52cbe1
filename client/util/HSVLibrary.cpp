/*
 * Converts between HSV and RGB in integer arithmetic over six 60-degree hue sectors. HSVtoRGB
 * picks the sector and blends V with the derived p, q and t; RGBtoHSV takes V as the largest
 * channel and the hue from the channel that reaches it.
 */
#include "HSVLibrary.h"

#include <algorithm>

namespace HSVLibrary {

namespace {

constexpr int FullHue = 360;
constexpr int SectorDegrees = 60;
constexpr int SaturationTimesSector = 255 * SectorDegrees;

// num / den for den > 0, rounded to the nearest integer with halves away from zero.
int roundDiv(int num, int den) {
    // Worked: roundDiv(5, 2) = (10 + 2) / 4 = 3 and roundDiv(-5, 2) = -3.
    return num >= 0 ? (2 * num + den) / (2 * den) : -((-2 * num + den) / (2 * den));
}

} // namespace

void HSVtoRGB(int H, int S, int V, uint8_t& R, uint8_t& G, uint8_t& B) {
    const auto set = [&](int r, int g, int b) {
        R = static_cast<uint8_t>(r);
        G = static_cast<uint8_t>(g);
        B = static_cast<uint8_t>(b);
    };
    if (S == 0) {
        set(V, V, V);
        return;
    }
    const int h = H == FullHue ? 0 : H;
    const int i = h / SectorDegrees;
    const int f = h % SectorDegrees;
    const int p = V - (V * S) / 255;
    const int q = V - (V * S * f) / SaturationTimesSector;
    // Worked: H=90, S=V=255 gives sector 1, f=30, p=0, q=255-127=128, so RGB (128, 255, 0).
    const int t = V - (V * S * (SectorDegrees - f)) / SaturationTimesSector;
    switch (i) {
    case 0:
        set(V, t, p);
        break;
    case 1:
        set(q, V, p);
        break;
    case 2:
        set(p, V, t);
        break;
    case 3:
        set(p, q, V);
        break;
    case 4:
        set(t, p, V);
        break;
    case 5:
        set(V, p, q);
        break;
    // Reached for hues 361..419 (sector 6).
    default:
        set(0, 0, 0);
        break;
    }
}

void RGBtoHSV(uint32_t RGB, int& H, int& S, int& V) {
    const int r = static_cast<int>((RGB >> 16) & 0xFF);
    const int g = static_cast<int>((RGB >> 8) & 0xFF);
    const int b = static_cast<int>(RGB & 0xFF);
    V = std::max({r, g, b});
    const int d = V - std::min({r, g, b});
    S = V == 0 ? 0 : roundDiv(d * 255, V);
    if (S == 0) {
        H = 0;
        return;
    }
    // Red wins a tie for the largest channel, then green.
    if (r == V)
        H = roundDiv((g - b) * SectorDegrees, d);
    else if (g == V)
        H = 120 + roundDiv((b - r) * SectorDegrees, d);
    else
        H = 240 + roundDiv((r - g) * SectorDegrees, d);
    // Worked: r=255, g=0, b=255 gives -60, stored as 300.
    if (H < 0)
        H += FullHue;
}

} // namespace HSVLibrary
