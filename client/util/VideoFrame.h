#pragma once
// Video frames as the engine hands them over: Height rows of Width pixels, BytesPerPixel bytes
// each (B, G, R and, with 4, one more byte that is not shown), the first row the picture's
// bottom line. Every window that shows frames checks and copies them through here.
#include <cstddef>

namespace VideoFrame {

// Far beyond any camera; keeps the byte count of a frame well inside size_t and int.
inline constexpr int MaxSide = 8192;
// What the shared frame bitmap holds per pixel: B, G, R.
inline constexpr int BitmapBytesPerPixel = 3;

// A frame that can be drawn: pixels given, both sides 1..MaxSide, 3 or 4 bytes a pixel.
bool IsDrawable(const void* Pixels, int Width, int Height, int BytesPerPixel);

// A 24-bit destination: Lines lines starting at First, Stride bytes apart, each holding at
// most LineBytes bytes.
struct Lines {
    unsigned char* First = nullptr;
    std::ptrdiff_t Stride = 0;
    int Count = 0;
    std::size_t LineBytes = 0;
};

// Copies a drawable frame upright: frame row i goes to line Height - 1 - i, as B, G, R bytes.
// Rows and bytes beyond the destination are left out; nothing is written past a line.
// Returns false (and writes nothing) for a frame that is not drawable.
bool CopyUpright(const void* Pixels, int Width, int Height, int BytesPerPixel, const Lines& To);

} // namespace VideoFrame
