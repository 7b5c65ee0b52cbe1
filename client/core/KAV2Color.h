#pragma once
// A colour as the settings file stores it: 0x00BBGGRR, or, with the top bit set,
// the number of a system colour in the low byte (resolved by whoever paints).
#include <cstdint>

struct TKAV2Color {
    int32_t Value = 0;

    bool IsSystemColor() const { return Value < 0; }
    int SystemIndex() const { return IsSystemColor() ? static_cast<int>(Value & 0xFF) : -1; }

    friend bool operator==(const TKAV2Color&, const TKAV2Color&) = default;
};
