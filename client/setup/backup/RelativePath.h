#pragma once
// A relative path of the backup ("/" between its parts) taken apart.
#include <string>
#include <vector>

namespace RelativePath {

// The parts between the slashes, in order; empty parts stay, so "a//b" and "a/" show as such.
std::vector<std::string> Split(const std::string& Path);

} // namespace RelativePath
