#pragma once
// Matching of user id texts as the pal and user lists look them up.
#include <string_view>

// True when both texts are the same apart from letter case.
bool SameUidText(std::string_view a, std::string_view b);
