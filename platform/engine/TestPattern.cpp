#include "TestPattern.h"

namespace kavio::engine {

std::string TestPattern::frame(int width, int height, int number) {
    if (width <= 0 || height <= 0)
        return {};
    std::string out(static_cast<size_t>(width) * height * kDepth, '\0');
    const int band = height / 6 > 0 ? height / 6 : 1;
    const int side = width / 8 > 0 ? width / 8 : 1;
    const int block = band;
    const int span = width - side - block > 0 ? width - side - block : 1;
    const int blockX = side + (number * 4) % span;
    const int blockY = height / 2;
    for (int y = 0; y < height; ++y) {  // y counts picture lines from the top
        const int row = height - 1 - y; // stored bottom line first
        for (int x = 0; x < width; ++x) {
            unsigned char b, g, r;
            if (y < band) {
                b = 0, g = 0, r = 255;
            } else if (x < side) {
                b = 255, g = 0, r = 0;
            } else if (x >= blockX && x < blockX + block && y >= blockY && y < blockY + block) {
                b = g = r = 255;
            } else {
                b = g = r = static_cast<unsigned char>(
                    64 + ((x - side) * 4 / (width - side > 0 ? width - side : 1)) * 40);
            }
            char* p = out.data() + (static_cast<size_t>(row) * width + x) * kDepth;
            p[0] = static_cast<char>(b);
            p[1] = static_cast<char>(g);
            p[2] = static_cast<char>(r);
        }
    }
    return out;
}

} // namespace kavio::engine
