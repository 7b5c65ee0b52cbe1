#include "VideoFrame.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

using ::testing::Each;
using ::testing::ElementsAre;

struct Shape {
    bool pixels;
    int width, height, depth;
    bool drawable;
};
void PrintTo(const Shape& s, std::ostream* os) {
    *os << (s.pixels ? "" : "null ") << s.width << "x" << s.height << "x" << s.depth;
}

class VideoFrameShape : public ::testing::TestWithParam<Shape> {};

TEST_P(VideoFrameShape, OnlySidesOf1To8192AndThreeOrFourBytesAreDrawn) {
    const Shape s = GetParam();
    static const unsigned char pixel[4] = {};
    std::vector<unsigned char> line(16, 0xAA);
    const VideoFrame::Lines to{line.data(), 0, 1, line.size()};
    EXPECT_EQ(VideoFrame::IsDrawable(s.pixels ? pixel : nullptr, s.width, s.height, s.depth), s.drawable);
    if (!s.drawable) {
        EXPECT_FALSE(VideoFrame::CopyUpright(s.pixels ? pixel : nullptr, s.width, s.height, s.depth, to));
        EXPECT_THAT(line, Each(0xAA)) << "nothing written";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, VideoFrameShape,
                         ::testing::Values(Shape{true, 1, 1, 3, true}, Shape{true, 8192, 8192, 4, true},
                                           Shape{false, 1, 1, 3, false}, Shape{true, 0, 1, 3, false},
                                           Shape{true, 1, 0, 3, false}, Shape{true, -5, 1, 3, false},
                                           Shape{true, 8193, 1, 3, false}, Shape{true, 1, 9000, 3, false},
                                           Shape{true, 1, 1, 1, false}, Shape{true, 1, 1, 2, false},
                                           Shape{true, 1, 1, 5, false}));

TEST(VideoFrameTest, RowsComeBottomLineFirstAndTheFourthByteIsDropped) {
    // 2 x 2, four bytes a pixel: the first row is the bottom line.
    const unsigned char frame[] = {1, 2, 3, 99, 4, 5, 6, 99, /* top: */ 7, 8, 9, 99, 10, 11, 12, 99};
    std::vector<unsigned char> bitmap(2 * 8, 0); // lines of 8 bytes, 6 used
    ASSERT_TRUE(VideoFrame::CopyUpright(frame, 2, 2, 4, {bitmap.data(), 8, 2, 8}));
    EXPECT_THAT(bitmap, ElementsAre(7, 8, 9, 10, 11, 12, 0, 0, 1, 2, 3, 4, 5, 6, 0, 0));
}

TEST(VideoFrameTest, ACopyNeverPassesTheDestinationsLinesOrItsLastLine) {
    // A 3 x 3 frame into 2 lines of 2 pixels: only what fits is written, upright.
    std::vector<unsigned char> frame(27);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<unsigned char>(i);
    std::vector<unsigned char> bitmap(2 * 7, 0xEE); // 7 bytes a line: two whole pixels and one spare
    ASSERT_TRUE(VideoFrame::CopyUpright(frame.data(), 3, 3, 3, {bitmap.data(), 7, 2, 7}));
    // Line 0 is the top row (frame row 2), line 1 the middle row; the bottom row has no line.
    EXPECT_THAT(bitmap, ElementsAre(18, 19, 20, 21, 22, 23, 0xEE, 9, 10, 11, 12, 13, 14, 0xEE));
}

} // namespace
