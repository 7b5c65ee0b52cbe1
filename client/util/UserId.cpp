/*
 * Converts a 10-byte user id to and from its two-characters-per-byte hexadecimal text. The free
 * functions do the raw work: UidToHex encodes at most Size bytes, and HexToUid decodes pairs and
 * rejects any non-digit. UserId's factories accept an input only when it has exactly the right
 * length both before and after decoding, and then copy it into the fixed array that bytes() and
 * hex() read back.
 */
#include "UserId.h"

#include "HexText.h"

#include <algorithm>

std::string UidToHex(std::string_view Bytes) {
    // Truncating to Size keeps the text at 20 characters at most, even when a caller passes a
    // longer buffer.
    return HexText::encode(Bytes.substr(0, UserId::Size));
}

std::optional<std::string> HexToUid(std::string_view Text) {
    // With no NUL, find gives npos and substr keeps the whole text.
    Text = Text.substr(0, Text.find('\0'));
    std::string bytes;
    bytes.reserve(Text.size() / 2);
    // The test i + 1 < size keeps each read inside the text, so a lone last character is skipped:
    // "abc" decodes only "ab".
    for (size_t i = 0; i + 1 < Text.size(); i += 2) {
        int hi = HexText::digit(Text[i]);
        int lo = HexText::digit(Text[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        // For example, the pair "aF" gives 10 * 16 + 15 = 175.
        bytes.push_back(static_cast<char>(hi * 16 + lo));
    }
    return bytes;
}

std::optional<UserId> UserId::fromHex(std::string_view hex) {
    if (hex.size() != Size * 2)
        return std::nullopt;
    std::optional<std::string> bytes = HexToUid(hex);
    // The size check is still needed after the length test: a NUL inside 20 characters, as in "00"
    // followed by a NUL and 17 more characters, decodes to 1 byte and is refused here.
    if (!bytes || bytes->size() != Size)
        return std::nullopt;
    return fromBytes(*bytes);
}

std::optional<UserId> UserId::fromBytes(std::string_view bytes) {
    if (bytes.size() != Size)
        return std::nullopt;
    UserId id;
    std::copy(bytes.begin(), bytes.end(), id.bytes_.begin());
    return id;
}

std::string UserId::hex() const {
    return UidToHex(std::string_view(bytes_.data(), bytes_.size()));
}
