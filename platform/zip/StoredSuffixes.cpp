/*
 * Decides whether an entry is stored without compression. It takes the text after the last dot of
 * the last path component and compares it, ignoring case, against a fixed list of suffixes.
 */
#include "ZipWriter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace kzip {

namespace {

// Compared without regard to case, so "PHOTO.PNG" and "a.Z" both match.
constexpr std::array<const char*, 17> StoredSuffixes = {"gif", "png", "z",   "zip",  "zoo", "arc",
                                                        "lzh", "arj", "taz", "tgz",  "lha", "rar",
                                                        "ace", "cab", "gz",  "gzip", "jar"};

// Returns false at once when the lengths differ, so "gz" never matches "gzip".
bool equalsNoCase(const std::string& a, const char* b) {
    std::size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string lastSuffix(const std::string& entryName) {
    std::string::size_type slash = entryName.rfind('/');
    std::string::size_type dot = entryName.rfind('.');
    // A dot inside a folder name does not count: "v1.2/readme" has no suffix, while
    // "docs/a.tar.gz" gives "gz".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    // A name ending in a dot gives an empty suffix, which matches nothing in the list.
    return entryName.substr(dot + 1);
}

} // namespace

bool ZipWriter::isStoredSuffix(const std::string& entryName) {
    std::string suffix = lastSuffix(entryName);
    return std::any_of(StoredSuffixes.begin(), StoredSuffixes.end(),
                       [&](const char* s) { return equalsNoCase(suffix, s); });
}

} // namespace kzip
