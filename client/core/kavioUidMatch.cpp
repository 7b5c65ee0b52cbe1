/*
 * Compares user id texts for equality ignoring letter case. The lengths must match first, then
 * each byte is compared after std::tolower.
 */
#include "kavioUidMatch.h"

#include <algorithm>
#include <cctype>

bool SameUidText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}
