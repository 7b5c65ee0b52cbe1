/*
 * Converts between editor positions, where a line break is one character, and wire positions,
 * where it is CR LF. Both directions count breaks with the binary search countWhile, which relies
 * on At ascending.
 */
#include "KeystrokePositions.h"

#include <algorithm>

namespace KeystrokePositions {

namespace {

// The number of breaks I (from 0) for which Before(I) holds; Before holds for a prefix.
template <typename Pred>
int countWhile(int Count, Pred Before) {
    int lo = 0;
    int hi = Count;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (Before(mid))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int64_t wireLength(const LineBreaks& Text) {
    return static_cast<int64_t>(Text.Length) + Text.Count;
}

} // namespace

int ToWire(const LineBreaks& Text, int EditorPos) {
    const int pos = std::clamp(EditorPos, 0, Text.Length);
    // Adds the breaks strictly before pos: in "ab\ncd" (break at 2), editor 3 becomes wire 4,
    // while editor 2 stays 2.
    return pos + countWhile(Text.Count, [&](int i) { return Text.At(i) < pos; });
}

int FromWire(const LineBreaks& Text, int64_t WirePos) {
    const int64_t wire = std::clamp<int64_t>(WirePos, 0, wireLength(Text));
    // Breaks whose CR and LF both stand before the position.
    const int before =
        countWhile(Text.Count, [&](int i) { return static_cast<int64_t>(Text.At(i)) + i + 2 <= wire; });
    // Break i holds wire positions At(i) + i (CR) and At(i) + i + 1 (LF). In the same text, wire 3
    // lies between them and gives 2, while wire 4 gives 4 - 1 = 3.
    if (before < Text.Count && static_cast<int64_t>(Text.At(before)) + before + 1 == wire)
        return Text.At(before);
    return static_cast<int>(wire - before);
}

Span ToWire(const LineBreaks& Text, Span Editor) {
    const int start = ToWire(Text, Editor.Start);
    const int end = ToWire(Text, std::max(Editor.Start, Editor.Start + std::max(Editor.Length, 0)));
    return {start, end - start};
}

Span FromWire(const LineBreaks& Text, int64_t WireStart, int64_t WireLength) {
    const int64_t start = std::clamp<int64_t>(WireStart, 0, wireLength(Text));
    const int64_t end = start + std::clamp<int64_t>(WireLength, 0, wireLength(Text) - start);
    const int editorStart = FromWire(Text, start);
    return {editorStart, FromWire(Text, end) - editorStart};
}

} // namespace KeystrokePositions
