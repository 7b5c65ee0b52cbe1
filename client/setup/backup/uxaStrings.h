#pragma once
// String helpers of the backup units, on byte strings with positions counted from 1.
#include <string>

namespace uxaStrings {

// The part of S before the first Sub; empty when Sub does not occur.
std::string TextBefore(const std::string& S, const std::string& Sub);
// The same, with Sub found without regard to ASCII case; S keeps its case.
std::string TextBeforeNoCase(const std::string& S, const std::string& Sub);
// Position of Sub in S searching from From (below 1: the whole string); for From above 1
// the position counts within the tail that begins at From. 0 when absent.
int PosFrom(const std::string& S, const std::string& Sub, int From);
// The first N characters (all of S when shorter, none for N below 1), cut at the first NUL.
std::string LeftStr(const std::string& S, int N);
// S cut at its first NUL.
std::string TrimAtNull(const std::string& S);
// The last N characters; empty when N is below 1 or greater than the length of S.
std::string RightStr(const std::string& S, int N);

} // namespace uxaStrings
