#pragma once
// How a client of our own kind is told apart on ICQ and AIM: a 3-byte mark in the
// direct-connection data it sends with its status, and a capability it may list first.
#include <cstdint>

inline constexpr uint8_t kOwnKindMarker[3] = {0x4B, 0x56, 0x35};
// The capability's first four bytes, then one of two fifth bytes.
inline constexpr uint8_t kOwnKindCapabilityPrefix[4] = {0x4B, 0x41, 0x56, 0x49};
inline constexpr uint8_t kOwnKindCapabilityFifth[2] = {0x4F, 0x35};
