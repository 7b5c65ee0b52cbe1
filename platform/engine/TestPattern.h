#pragma once
// The picture of the test-pattern camera: a red band along the top, a blue band down the left
// side, grey bars elsewhere and a white block that moves with the frame number, so a viewer
// can tell top from bottom, left from right, red from blue and a live stream from a still.
#include <string>

namespace kavio::engine {

class TestPattern {
public:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;
    static constexpr int kDepth = 3;

    // One frame as the engine hands frames out: rows of B,G,R bytes, the first row the
    // picture's bottom line.
    static std::string frame(int width, int height, int number);
};

} // namespace kavio::engine
