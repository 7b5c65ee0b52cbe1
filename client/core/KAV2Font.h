#pragma once
// A chat font as the settings keep it; the windows turn it into their own font object.
#include <cstdint>
#include <string>

#include "KAV2Color.h"

struct TKAV2Font {
    std::string Name = "Arial";
    int32_t Size = 9;
    TKAV2Color Color;
    bool Bold = false;
    bool Italic = false;

    friend bool operator==(const TKAV2Font&, const TKAV2Font&) = default;
};
