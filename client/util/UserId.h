#pragma once
// The engine's 10-byte user id and its text form: 20 lower-case hexadecimal characters, two
// per byte in byte order, high nibble first.
#include <array>
#include <compare>
#include <optional>
#include <string>
#include <string_view>

// The text form of the first 10 bytes of Bytes (of all of them when there are fewer).
std::string UidToHex(std::string_view Bytes);

// The bytes of a text form, two characters per byte (either case); a trailing odd character
// and everything after a NUL are ignored, and a text shorter than 2 characters gives no bytes.
// Nothing when a pair holds anything but hexadecimal digits.
std::optional<std::string> HexToUid(std::string_view Text);

// A user id that is known to be well formed: only such an id reaches an engine call.
class UserId {
public:
    static constexpr size_t Size = 10;

    // Exactly 20 hexadecimal characters, either case.
    static std::optional<UserId> fromHex(std::string_view hex);
    // Exactly 10 bytes.
    static std::optional<UserId> fromBytes(std::string_view bytes);

    // The 10 bytes, as the engine takes them.
    std::string bytes() const { return std::string(bytes_.data(), bytes_.size()); }
    // The 20-character lower-case text form.
    std::string hex() const;

    friend bool operator==(const UserId&, const UserId&) = default;
    friend auto operator<=>(const UserId&, const UserId&) = default;

private:
    UserId() = default;
    std::array<char, Size> bytes_{};
};

// The built-in administrator account: its quick messages are always accepted.
inline constexpr std::string_view AdministratorUid = "a0b1c2d3e4f5a6b7c8d9";
