/*
 * Small string helpers over std::string, some forwarding to KWStrings. Each one returns a new
 * string or a position and leaves its arguments unchanged.
 */
#include "uxaStrings.h"

#include "KWStrings.h"

#include <algorithm>
#include <cctype>

namespace uxaStrings {

std::string TextBefore(const std::string& S, const std::string& Sub) {
    std::string::size_type At = S.find(Sub);
    return At == std::string::npos ? std::string() : S.substr(0, At);
}

std::string TextBeforeNoCase(const std::string& S, const std::string& Sub) {
    auto Lower = [](std::string T) {
        std::transform(T.begin(), T.end(), T.begin(), [](unsigned char c) { return std::tolower(c); });
        return T;
    };
    // Both sides are lowered, so the byte count stays the same and the position found is also
    // valid in S; for example, S "AbcXY" and Sub "xy" give "Abc".
    std::string::size_type At = Lower(S).find(Lower(Sub));
    return At == std::string::npos ? std::string() : S.substr(0, At);
}

int PosFrom(const std::string& S, const std::string& Sub, int From) {
    return KWStrings::PosFrom(S, Sub, From);
}

std::string LeftStr(const std::string& S, int N) {
    // N below 1 returns early, before KWStrings::Left sees it.
    return N < 1 ? std::string() : KWStrings::Left(S, N);
}

std::string TrimAtNull(const std::string& S) {
    // With no NUL, find gives npos and substr(0, npos) keeps the whole string.
    return S.substr(0, S.find('\0'));
}

std::string RightStr(const std::string& S, int N) {
    return KWStrings::Right(S, N);
}

} // namespace uxaStrings
