#include "TestPattern.h"

#include <algorithm>
#include <cstring>

namespace kavio::engine {

namespace {

void setPixel(std::string& line, int x, unsigned char b, unsigned char g, unsigned char r) {
    char* p = line.data() + static_cast<size_t>(x) * TestPattern::kDepth;
    p[0] = static_cast<char>(b);
    p[1] = static_cast<char>(g);
    p[2] = static_cast<char>(r);
}

} // namespace

std::string TestPattern::frame(int width, int height, int number) {
    if (width <= 0 || height <= 0)
        return {};
    const int band = height / 6 > 0 ? height / 6 : 1;
    const int side = width / 8 > 0 ? width / 8 : 1;
    const int block = band;
    const int span = width - side - block > 0 ? width - side - block : 1;
    const int blockX = side + (number * 4) % span;
    const int blockY = height / 2;
    // A frame has three kinds of line, each made once and copied: the red band's, the blue side
    // with the grey bars, and the same with the white block.
    const size_t lineBytes = static_cast<size_t>(width) * kDepth;
    std::string red(lineBytes, '\0'), bars(lineBytes, '\0');
    for (int x = 0; x < width; ++x) {
        setPixel(red, x, 0, 0, 255);
        if (x < side) {
            setPixel(bars, x, 255, 0, 0);
        } else {
            const auto grey = static_cast<unsigned char>(
                64 + ((x - side) * 4 / (width - side > 0 ? width - side : 1)) * 40);
            setPixel(bars, x, grey, grey, grey);
        }
    }
    std::string withBlock = bars;
    for (int x = blockX; x < std::min(blockX + block, width); ++x)
        setPixel(withBlock, x, 255, 255, 255);
    std::string out(lineBytes * static_cast<size_t>(height), '\0');
    for (int y = 0; y < height; ++y) { // y counts picture lines from the top
        const std::string& line = y < band ? red : y >= blockY && y < blockY + block ? withBlock : bars;
        const int row = height - 1 - y; // stored bottom line first
        std::memcpy(out.data() + static_cast<size_t>(row) * lineBytes, line.data(), lineBytes);
    }
    return out;
}

} // namespace kavio::engine
