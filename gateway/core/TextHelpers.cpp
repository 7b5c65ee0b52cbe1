#include "TextHelpers.h"

TDes8 stringToDes8(const std::string& text) {
    return TDes8(text, stringLength(text));
}

TDes8 stringView8(const std::string& text) {
    return TDes8::View(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
}

TDes16 stringToDes16(const std::string& text) {
    return TDes16(text);
}

int stringLength(const std::string& text) {
    return static_cast<int>(text.size());
}

int stringToInt(const std::string& text) {
    return static_cast<int>(stringToUInt(text));
}

uint32_t stringToUInt(const std::string& text) {
    uint32_t value = 0;
    for (size_t i = 0; i < text.size() && i < 10; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            break;
        }
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return value;
}

std::string stringLeft(const std::string& text, int n) {
    if (n <= 0) {
        return {};
    }
    size_t cut = static_cast<size_t>(n);
    if (cut >= text.size()) {
        return text;
    }
    // Back off over continuation bytes to the start of the character that would be split; a
    // sequence is at most four bytes, so a run of stray continuation bytes is cut as it stands.
    const auto isContinuation = [&](size_t i) { return (static_cast<uint8_t>(text[i]) & 0xC0) == 0x80; };
    size_t start = cut;
    while (start > 0 && cut - start < 3 && isContinuation(start)) {
        --start;
    }
    if (start < cut && !isContinuation(start) && static_cast<uint8_t>(text[start]) >= 0xC0) {
        cut = start;
    }
    return text.substr(0, cut);
}
