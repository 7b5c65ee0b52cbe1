#pragma once
// Positions in a keystroke chat. The keystroke protocol counts a line break as two characters
// (CR LF), as the peer's text boxes do; our editors count it as one. Every position and length
// sent or received goes through these conversions, so both ends of a chat agree.
//
// An editor's text is described by its line breaks only; the look-ups take O(log n) calls of
// At, so a conversion does not walk the whole text.
#include <cstdint>
#include <functional>

namespace KeystrokePositions {

// The line breaks of an editor's text: Count of them, the I-th (from 0) at editor position
// At(I), ascending. Length is the number of characters of the text (a break counting one).
struct LineBreaks {
    int Length = 0;
    int Count = 0;
    std::function<int(int I)> At;
};

// A run of characters: where it starts and how many it holds.
struct Span {
    int Start = 0;
    int Length = 0;
    friend bool operator==(const Span&, const Span&) = default;
};

// An editor position (clamped to the text) as the peer counts it.
int ToWire(const LineBreaks& Text, int EditorPos);
// A position of the peer as an editor position, clamped to the text. A position between the
// two characters of a line break stands before the break.
int FromWire(const LineBreaks& Text, int64_t WirePos);

// The same for a run: both ends are converted, so breaks inside it count on their side.
Span ToWire(const LineBreaks& Text, Span Editor);
// A negative length selects nothing; the run ends at the end of the text at the latest.
Span FromWire(const LineBreaks& Text, int64_t WireStart, int64_t WireLength);

} // namespace KeystrokePositions
