#include "Utf8.h"

namespace {

// One row per sequence length: the first byte's mask and value, the bits that belong to the
// character, and the smallest value the length may carry (anything below is an overlong form).
struct SequenceRow {
    uint8_t mask;
    uint8_t value;
    uint32_t codePointMask;
    uint32_t minimum;
};

// Four bytes at most: longer forms were withdrawn from UTF-8 and cannot be expressed in UTF-16.
constexpr SequenceRow kRows[] = {
    {0x80, 0x00, 0x7F, 0},
    {0xE0, 0xC0, 0x7FF, 0x80},
    {0xF0, 0xE0, 0xFFFF, 0x800},
    {0xF8, 0xF0, 0x1FFFFF, 0x10000},
};

constexpr uint32_t kLastCodePoint = 0x10FFFF;

bool isContinuation(uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

int unitsOf(uint32_t codePoint) {
    return codePoint >= 0x10000 ? 2 : 1;
}

// Writes one or two units; `out` has room for unitsOf(codePoint).
void putUnits(uint16_t* out, uint32_t codePoint) {
    if (codePoint >= 0x10000) {
        const uint32_t v = codePoint - 0x10000;
        out[0] = static_cast<uint16_t>(0xD800 | (v >> 10));
        out[1] = static_cast<uint16_t>(0xDC00 | (v & 0x3FF));
    } else {
        out[0] = static_cast<uint16_t>(codePoint);
    }
}

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

int utf8DecodeChar(uint32_t& codePoint, const uint8_t* in, int available) {
    if (!in || available < 1) {
        return -1;
    }
    const uint8_t first = in[0];
    uint32_t value = first;
    int length = 0;
    for (const SequenceRow& row : kRows) {
        ++length;
        if ((first & row.mask) == row.value) {
            value &= row.codePointMask;
            if (value < row.minimum || value > kLastCodePoint) {
                return -1;
            }
            codePoint = value;
            return length;
        }
        if (available <= length || !isContinuation(in[length])) {
            return -1;
        }
        value = (value << 6) | (in[length] & 0x3F);
    }
    return -1;
}

namespace {

// The common loop: `room` limits the units written (a character that does not fit ends it).
int decode(uint16_t* out, int room, const uint8_t* in, int n) {
    if (!out || !in) {
        return 0;
    }
    int written = 0;
    while (n >= 1 && *in != 0) {
        uint32_t codePoint = 0;
        const int length = *in < 0x80 ? 1 : utf8DecodeChar(codePoint, in, n);
        if (length < 0) {
            ++in;
            --n;
            continue;
        }
        if (length == 1) {
            codePoint = *in;
        }
        if (written + unitsOf(codePoint) > room) {
            break;
        }
        putUnits(out + written, codePoint);
        written += unitsOf(codePoint);
        in += length;
        n -= length;
    }
    return written;
}

} // namespace

int utf8ToUnicode(uint16_t* out, const uint8_t* in, int n) {
    return decode(out, n, in, n);
}

int utf8ToUnicode(TDes16& out, const TDesC8& in) {
    const int written = decode(out.MutablePtr(), out.MaxLength(), in.Ptr(), in.Length());
    out.SetLength(written);
    return written;
}

std::string utf16ToUtf8(const uint16_t* units, int count) {
    std::string text;
    if (!units) {
        return text;
    }
    for (int i = 0; i < count; ++i) {
        uint32_t cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        appendUtf8(text, cp);
    }
    return text;
}
