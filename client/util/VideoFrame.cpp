#include "VideoFrame.h"

#include <algorithm>
#include <cstring>

namespace VideoFrame {

bool IsDrawable(const void* Pixels, int Width, int Height, int BytesPerPixel) {
    return Pixels && Width >= 1 && Width <= MaxSide && Height >= 1 && Height <= MaxSide &&
           (BytesPerPixel == 3 || BytesPerPixel == 4);
}

bool CopyUpright(const void* Pixels, int Width, int Height, int BytesPerPixel, const Lines& To) {
    if (!IsDrawable(Pixels, Width, Height, BytesPerPixel) || !To.First || To.Count < 0)
        return false;
    const auto* rows = static_cast<const unsigned char*>(Pixels);
    const std::size_t rowBytes = std::size_t(Width) * std::size_t(BytesPerPixel);
    // Whole pixels only, and no more than a line holds.
    const int pixels = int(std::min<std::size_t>(std::size_t(Width), To.LineBytes / BitmapBytesPerPixel));
    // Row i lands on line Height - 1 - i, so only the rows from Height - Count on have a line.
    const int first = std::max(0, Height - To.Count);
    for (int i = first; i < Height; ++i) {
        const unsigned char* from = rows + std::size_t(i) * rowBytes;
        unsigned char* to = To.First + std::ptrdiff_t(Height - 1 - i) * To.Stride;
        if (BytesPerPixel == BitmapBytesPerPixel) {
            std::memcpy(to, from, std::size_t(pixels) * BitmapBytesPerPixel);
            continue;
        }
        for (int x = 0; x < pixels; ++x, from += BytesPerPixel, to += BitmapBytesPerPixel) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
    return true;
}

} // namespace VideoFrame
