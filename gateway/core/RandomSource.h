#pragma once
// Where the transports draw their random values (message cookies and the like): the system's
// random source unless a test puts in its own.

#include <cstdint>
#include <functional>

using RandomSource = std::function<uint32_t()>;

// Each call reads fresh bits from the system's random source.
uint32_t systemRandom();
