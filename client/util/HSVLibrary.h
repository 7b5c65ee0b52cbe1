#pragma once
// Integer colour conversions between HSV and RGB. H is in degrees 0..359 (360 reads as 0),
// S and V in 0..255. A packed RGB value holds red in bits 16..23, green in 8..15, blue in 0..7.
#include <cstdint>

namespace HSVLibrary {

// A hue beyond 360 gives black.
void HSVtoRGB(int H, int S, int V, uint8_t& R, uint8_t& G, uint8_t& B);
void RGBtoHSV(uint32_t RGB, int& H, int& S, int& V);

} // namespace HSVLibrary
