/*
 * Picks an unused item id in 1..kMaxItemId. It tries up to 32 random draws, then walks forward
 * from the last draw, wrapping round, and returns 0 when every id is taken. itemIdOf accepts only
 * a whole decimal string up to 65535, otherwise 0.
 */
#include "ItemIdDraw.h"

#include <charconv>
#include <string>

namespace {

// Random draws before the walk: with half the ids taken, 32 misses in a row are one in 4e9.
constexpr int kRandomTries = 32;

uint16_t idFrom(uint32_t value) {
    return static_cast<uint16_t>(value % kMaxItemId + 1);
}

} // namespace

uint16_t drawFreeItemId(const RandomSource& random, const std::function<bool(uint16_t)>& inUse) {
    uint16_t candidate = 0;
    for (int i = 0; i < kRandomTries; ++i) {
        candidate = idFrom(random());
        if (!inUse(candidate)) {
            return candidate;
        }
    }
    for (int step = 1; step < kMaxItemId; ++step) {
        // Step 1 yields the id after candidate, and kMaxItemId wraps to 1. The steps cover every
        // id except candidate itself.
        const uint16_t next = idFrom(candidate + step - 1u);
        if (!inUse(next)) {
            return next;
        }
    }
    return 0;
}

uint16_t itemIdOf(const std::string& text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value <= 0xFFFF
               ? static_cast<uint16_t>(value)
               : 0;
}
