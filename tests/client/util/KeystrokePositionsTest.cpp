/*
 * Checks the mapping between editor text positions, where a line break is one '\n', and the peer's
 * count, where each break is CR LF and takes two places. A LineBreaks value gives the text length,
 * the number of breaks and the position of the i-th break. ToWire and FromWire convert a single
 * position or a Span in each direction. The peer's positions are clamped into the text, and a
 * position that falls between CR and LF maps to before that break.
 */
#include "KeystrokePositions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

using KeystrokePositions::FromWire;
using KeystrokePositions::LineBreaks;
using KeystrokePositions::Span;
using KeystrokePositions::ToWire;

// The breaks of an editor text written with '\n'.
struct EditorText {
    explicit EditorText(std::string text) : text(std::move(text)) {
        for (int i = 0; i < static_cast<int>(this->text.size()); ++i)
            if (this->text[i] == '\n')
                breaks.push_back(i);
    }
    // The accessor captures this, so the LineBreaks value is only good while this EditorText
    // lives.
    LineBreaks lineBreaks() const {
        return {static_cast<int>(text.size()), static_cast<int>(breaks.size()),
                [this](int i) { return breaks.at(static_cast<size_t>(i)); }};
    }
    std::string text;
    std::vector<int> breaks;
};

// The peer's count, worked out the slow way: the text up to the position with CR LF breaks.
int wireOf(const std::string& text, int pos) {
    // Every '\n' before pos adds 2 and every other byte adds 1: in "a\nb" position 3 gives 4.
    int wire = 0;
    for (int i = 0; i < pos; ++i)
        wire += text[i] == '\n' ? 2 : 1;
    return wire;
}

TEST(KeystrokePositionsTest, EveryEditorPositionRoundTripsThroughThePeersCount) {
    for (const std::string text : {"", "abc", "\n", "a\nb", "\n\n\nx", "ab\n\ncd\n"}) {
        const EditorText t(text);
        for (int pos = 0; pos <= static_cast<int>(text.size()); ++pos) {
            const int wire = wireOf(text, pos);
            EXPECT_EQ(ToWire(t.lineBreaks(), pos), wire) << '"' << text << "\" at " << pos;
            // For every editor position the peer's count maps back to the same position.
            EXPECT_EQ(FromWire(t.lineBreaks(), wire), pos) << '"' << text << "\" at " << pos;
        }
    }
}

struct WireCase {
    const char* what;
    int64_t wire;
    int editor;
    friend void PrintTo(const WireCase& c, std::ostream* os) { *os << c.what; }
};

class KeystrokeWirePositions : public ::testing::TestWithParam<WireCase> {};

// "ab" CR LF CR LF "cd": wire positions 0..8, editor positions 0..6.
TEST_P(KeystrokeWirePositions, PeerPositionsLandInsideTheText) {
    const EditorText t("ab\n\ncd");
    EXPECT_EQ(FromWire(t.lineBreaks(), GetParam().wire), GetParam().editor);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeystrokeWirePositions,
                         ::testing::Values(WireCase{"start", 0, 0}, WireCase{"before the first CR", 2, 2},
                                           WireCase{"between CR and LF stands before the break", 3, 2},
                                           WireCase{"after the first pair", 4, 3},
                                           WireCase{"inside the second pair", 5, 3},
                                           WireCase{"after both pairs", 6, 4}, WireCase{"end", 8, 6},
                                           WireCase{"negative", -5, 0}, WireCase{"past the end", 9, 6},
                                           WireCase{"huge", std::numeric_limits<int64_t>::max(), 6}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(KeystrokePositionsTest, RunsConvertBothEnds) {
    const EditorText t("ab\n\ncd");
    const LineBreaks b = t.lineBreaks();
    // Editor runs to the peer's count.
    EXPECT_EQ(ToWire(b, Span{1, 3}), (Span{1, 5})) << "two breaks inside";
    EXPECT_EQ(ToWire(b, Span{4, 2}), (Span{6, 2}));
    EXPECT_EQ(ToWire(b, Span{2, 0}), (Span{2, 0}));
    // Editor 5..15 is cut to 5..6, which is peer 7..8: start 7, length 1.
    EXPECT_EQ(ToWire(b, Span{5, 10}), (Span{7, 1})) << "cut at the end";
    // The peer's runs to editor runs, clamped.
    EXPECT_EQ(FromWire(b, 1, 5), (Span{1, 3}));
    EXPECT_EQ(FromWire(b, 6, 100), (Span{4, 2}));
    EXPECT_EQ(FromWire(b, 2, -3), (Span{2, 0})) << "negative length";
    // The start is clamped to 0 first and the length then counts from there: peer 0..4 is editor
    // 0..3.
    EXPECT_EQ(FromWire(b, -10, 4), (Span{0, 3})) << "negative start";
    EXPECT_EQ(FromWire(b, 100, 4), (Span{6, 0}));
    // Start plus length does not fit in an int, and the result is still the empty run at the end.
    EXPECT_EQ(FromWire(b, std::numeric_limits<int>::max(), std::numeric_limits<int>::max()), (Span{6, 0}));
}

} // namespace
