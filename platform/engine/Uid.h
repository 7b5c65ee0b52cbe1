#pragma once
// User ids: 10 bytes, written as 20 lower-case hexadecimal digits.
#include <optional>
#include <string>

namespace kavio::engine {

constexpr int kUidLength = 10;

std::string toHex(const std::string& bytes);
// Empty when the text is not all hexadecimal digit pairs.
std::optional<std::string> fromHex(const std::string& hex);
// The uid a caller passed, or nothing when the pointer is null or the length is not 10.
std::optional<std::string> uidArg(const char* uid, int len);

} // namespace kavio::engine
