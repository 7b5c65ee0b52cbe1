/*
 * Converts message texts between the OSCAR character sets and UTF-8. oscarTextToUtf8 decodes
 * incoming text, and oscarTextAsUtf8 only views it when its set passes unchanged. Outgoing text
 * stays ASCII when every byte is below 0x80 and otherwise becomes big-endian UCS-2 units from
 * utf8ToUnicode. oscarTextPieces splits a long text by costing each unit from unitAt in both
 * encodings, then hands every piece to oscarTextFromUtf8.
 */
#include "OscarCharset.h"

#include "TextHelpers.h"
#include "Utf8.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

bool isAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}

bool isLeadSurrogate(uint16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isContinuation(char c) {
    return (static_cast<uint8_t>(c) & 0xC0) == 0x80;
}

// One piece of text that a cut must not split, and what it costs in each character set.
struct TextUnit {
    size_t bytes = 0;  // as UTF-8
    int ucs2Bytes = 0; // as UCS-2
    bool ascii = true;
};

// Entities are matched first so that a cut never lands inside one. They are ASCII and cost two
// UCS-2 bytes per character. A non-ASCII lead takes up to three continuation bytes: a 4-byte
// character costs 4 UCS-2 bytes (a surrogate pair), and a 2- or 3-byte one costs 2.
TextUnit unitAt(const std::string& text, size_t at) {
    for (const std::string_view entity : {"&lt;", "&gt;", "&amp;"}) {
        if (text.compare(at, entity.size(), entity) == 0) {
            return {entity.size(), static_cast<int>(2 * entity.size()), true};
        }
    }
    const auto lead = static_cast<uint8_t>(text[at]);
    if (lead < 0x80) {
        return {1, 2, true};
    }
    size_t n = 1;
    while (n < 4 && at + n < text.size() && isContinuation(text[at + n])) {
        ++n;
    }
    // A character beyond the 16-bit range is a surrogate pair.
    return {n, n == 4 ? 4 : 2, false};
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
        // A Latin-1 byte equals its code point, so widening each byte to a 16-bit unit and
        // encoding those units gives the UTF-8.
        std::vector<uint16_t> units(bytes, bytes + length);
        return utf16ToUtf8(units.data(), length);
    }
    case OscarCharset::Ascii:
        break;
    }
    // The switch has no default, so a charset value outside the enum also ends here as a plain
    // byte copy.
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
    // The view borrows text's bytes. In the decoding case above it borrows work instead, which
    // must then outlive it.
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
    // One unit per UTF-8 byte is always enough, because no sequence yields more units than it has
    // bytes (4 bytes give 2 units).
    std::vector<uint16_t> units(utf8.size());
    const int count = utf8ToUnicode(units.data(), reinterpret_cast<const uint8_t*>(utf8.data()),
                                    static_cast<int>(utf8.size()));
    // room / 2 units fit; for example, room 7 keeps at most 3 units, which is 6 bytes.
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

std::vector<OscarOutgoingText> oscarTextPieces(const std::string& utf8, int room) {
    std::vector<OscarOutgoingText> pieces;
    const size_t limit = static_cast<size_t>(std::max(room, 0));
    size_t start = 0;
    // Each pass grows a piece unit by unit until the next unit would pass limit as UTF-8 or as
    // sent. The sent size is the UTF-8 count while every unit is ASCII, and the UCS-2 total once
    // one is not. With limit 6 and "abcé": after "abc", ucs2 is 6; adding é gives bytes 5 but sent
    // 8, so the piece is "abc".
    while (start < utf8.size()) {
        size_t end = start;
        size_t ucs2 = 0;
        bool ascii = true;
        while (end < utf8.size()) {
            const TextUnit unit = unitAt(utf8, end);
            const bool nextAscii = ascii && unit.ascii;
            const size_t bytes = end - start + unit.bytes;
            const size_t sent = nextAscii ? bytes : ucs2 + static_cast<size_t>(unit.ucs2Bytes);
            if (bytes > limit || sent > limit) {
                break;
            }
            end += unit.bytes;
            ucs2 += static_cast<size_t>(unit.ucs2Bytes);
            ascii = nextAscii;
        }
        // A unit wider than room on its own, or a room of 0, makes no progress. Any pieces built
        // so far are dropped.
        if (end == start) {
            return {};
        }
        // The piece was measured within limit, so oscarTextFromUtf8 does not cut it again.
        pieces.push_back(oscarTextFromUtf8(utf8.substr(start, end - start), room));
        start = end;
    }
    return pieces;
}
