#pragma once
// Draws the 16-bit ids of new server-stored list items (buddies and groups).
#include "RandomSource.h"

#include <cstdint>
#include <functional>
#include <string>

// Ids run from 1 to 0x7FFF; 0 is no id.
inline constexpr uint16_t kMaxItemId = 0x7FFF;

// A random id that inUse does not reject. After a bounded number of taken draws the ids are
// walked from the last draw on, so a nearly full set ends soon; 0 when every id is in use.
uint16_t drawFreeItemId(const RandomSource& random, const std::function<bool(uint16_t)>& inUse);

// An item id as the list keeps it: decimal text, empty (or not a number) as 0.
uint16_t itemIdOf(const std::string& text);
