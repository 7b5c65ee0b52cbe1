#pragma once
// The 17 characters that begin every file-transfer message between two gateways and tell it
// apart from a text. Both gateways of a transfer must use the same.
#include "Descriptors.h"

#include <cstring>

inline constexpr char kIM2IMFTMarker[] = "KAVIOGATEWAYFT001";
inline constexpr int kIM2IMFTMarkerLength = 17;
static_assert(sizeof kIM2IMFTMarker == kIM2IMFTMarkerLength + 1);

inline bool startsWithIM2IMFTMarker(const TDesC8& data) {
    return data.Length() >= kIM2IMFTMarkerLength &&
           std::memcmp(data.Ptr(), kIM2IMFTMarker, kIM2IMFTMarkerLength) == 0;
}
