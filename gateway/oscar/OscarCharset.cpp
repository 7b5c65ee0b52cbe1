#include "OscarCharset.h"

#include "TextHelpers.h"
#include "Utf8.h"

#include <algorithm>
#include <vector>

namespace {

bool isAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}

bool isLeadSurrogate(uint16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

} // namespace

std::string oscarTextToUtf8(const uint8_t* bytes, int length, uint16_t charset) {
    if (length <= 0) {
        return {};
    }
    switch (static_cast<OscarCharset>(charset)) {
    case OscarCharset::Ucs2: {
        std::vector<uint16_t> units(static_cast<size_t>(length / 2));
        for (size_t i = 0; i < units.size(); ++i) {
            units[i] = static_cast<uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
        }
        return utf16ToUtf8(units.data(), static_cast<int>(units.size()));
    }
    case OscarCharset::Latin1: {
        std::vector<uint16_t> units(bytes, bytes + length);
        return utf16ToUtf8(units.data(), length);
    }
    case OscarCharset::Ascii:
        break;
    }
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
}

TDes8 oscarTextAsUtf8(const TDesC8& text, uint16_t charset, std::string& work) {
    switch (static_cast<OscarCharset>(charset)) {
    case OscarCharset::Ucs2:
    case OscarCharset::Latin1:
        work = oscarTextToUtf8(text.Ptr(), text.Length(), charset);
        return stringView8(work);
    case OscarCharset::Ascii:
        break;
    }
    return TDes8::View(text.Ptr(), text.Length());
}

OscarOutgoingText oscarTextFromUtf8(const std::string& utf8, int room) {
    OscarOutgoingText out;
    room = std::max(room, 0);
    if (isAscii(utf8)) {
        out.cut = static_cast<int>(utf8.size()) > room;
        out.bytes = out.cut ? utf8.substr(0, static_cast<size_t>(room)) : utf8;
        return out;
    }
    out.charset = OscarCharset::Ucs2;
    std::vector<uint16_t> units(utf8.size());
    const int count = utf8ToUnicode(units.data(), reinterpret_cast<const uint8_t*>(utf8.data()),
                                    static_cast<int>(utf8.size()));
    int keep = std::min(count, room / 2);
    // A character beyond the 16-bit range is a pair of units: never keep half of one.
    if (keep < count && keep > 0 && isLeadSurrogate(units[static_cast<size_t>(keep - 1)])) {
        --keep;
    }
    out.cut = keep < count;
    out.bytes.reserve(static_cast<size_t>(2 * keep));
    for (int i = 0; i < keep; ++i) {
        out.bytes += static_cast<char>(units[static_cast<size_t>(i)] >> 8);
        out.bytes += static_cast<char>(units[static_cast<size_t>(i)] & 0xFF);
    }
    return out;
}
