#pragma once
// Serving the library from a test that drives it through its exports: until a condition holds,
// or while virtual time moves on.
#include "trelink.h"

#include "LoopbackRelay.h"
#include "ServeUntil.h"
#include "VirtualClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace kavio::test::trelink {

// Serves the library (up to 5 ms per turn) until pred holds, at most 4000 turns.
template <class Pred>
bool pumpUntil(Pred pred) {
    for (int i = 0; i < 4000 && !pred(); ++i) {
        dllProcessEvents(5);
    }
    return pred();
}

// Moves virtual time on in steps, serving the library at each.
inline void advance(win32::VirtualClock& clock, uint64_t ms, uint64_t step = 10) {
    for (uint64_t t = 0; t < ms; t += step) {
        clock.advance(step);
        dllProcessEvents(0);
    }
}

// Moves virtual time on a step at a time until done holds, at most limit: at each step, once the
// paced relay has passed all it may by then, the library is served. How long it took.
template <class Pred>
uint64_t paceUntil(win32::VirtualClock& clock, kavio::test::LoopbackRelay& relay, uint64_t stepMs, Pred done,
                   uint64_t limit) {
    const uint64_t begun = clock.tickMs();
    while (!done() && clock.tickMs() - begun < limit) {
        clock.advance(stepMs);
        EXPECT_TRUE(kavio::test::serveUntil([] { dllProcessEvents(5); },
                                            [&] { return relay.caughtUpTo() >= clock.tickMs(); }));
        dllProcessEvents(0);
    }
    return clock.tickMs() - begun;
}

inline size_t countOf(const std::vector<std::string>& calls, const std::string& call) {
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
}

} // namespace kavio::test::trelink
