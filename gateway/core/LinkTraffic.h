#pragma once
// When bytes last came and went on a connection, in ticks of the loop's clock: alive means bytes
// keep arriving, and a message is not given up while its bytes still leave.
#include <algorithm>
#include <cstdint>

struct LinkTraffic {
    // When bytes last arrived (0: none yet).
    uint64_t lastArrival = 0;
    // When the last byte written left, its peer having acknowledged it; now while some still leave.
    uint64_t lastLeft = 0;
    // Written bytes are still leaving: queued by us or unacknowledged in the kernel.
    bool leaving = false;
};

// The traffic of several connections of one network taken together.
inline LinkTraffic merged(const LinkTraffic& a, const LinkTraffic& b) {
    return {std::max(a.lastArrival, b.lastArrival), std::max(a.lastLeft, b.lastLeft), a.leaving || b.leaving};
}

// When the link last moved: bytes arrived or left; now while some still leave. An answer cannot
// come before what was asked has left, so a wait for one counts from here.
inline uint64_t lastMoved(const LinkTraffic& traffic, uint64_t now) {
    return traffic.leaving ? now : std::max(traffic.lastArrival, traffic.lastLeft);
}

// When a wait begun at since ends, the link having last moved at moved: quietMs after the later of
// the two, and mostMs after since at the latest, however the link still moves.
inline uint64_t waitEndsAt(uint64_t since, uint64_t moved, uint64_t quietMs, uint64_t mostMs) {
    return std::min(std::max(since, moved) + quietMs, since + mostMs);
}
