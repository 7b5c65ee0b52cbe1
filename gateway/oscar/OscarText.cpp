/*
 * Text utilities for the OSCAR parsers. They split host:port addresses at the last colon, make
 * bounded cut-outs into 1500-byte buffers, remove tags from incoming messages, escape log text,
 * check contact ids and build the lower-case, blank-free form of screen names. Normalisation runs
 * from normalizeScreenName through normalizedScreenName and screenNameId into screenNameIdInto,
 * which does the byte work.
 */
#include "OscarText.h"

#include "OscarCodec.h"
#include "Utf8.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// The longest text stripTags gives.
constexpr int kStrippedLimit = 1500;

// The scan runs from the end, so a host that itself holds colons is still split before the port.
int lastColon(const TDesC8& text) {
    for (int i = text.Length() - 1; i >= 0; --i) {
        if (text.Ptr()[i] == ':') {
            return i;
        }
    }
    return -1;
}

} // namespace

TFixedBuf8<100> addressHost(const TDesC8& address) {
    TFixedBuf8<100> host;
    const int colon = lastColon(address);
    // A colon at position 0, as in ":5190", gives an empty host, as does a missing colon.
    if (colon > 0) {
        host.Append(address.Ptr(), colon);
    }
    return host;
}

uint32_t addressPort(const TDesC8& address) {
    const int colon = lastColon(address);
    if (colon < 0) {
        return 0;
    }
    // The digits are viewed in place and handed to parseUInt; "host:" gives 0.
    TDes8 digits(address.Ptr() + colon + 1, address.Length() - colon - 1);
    return parseUInt(digits);
}

TFixedBuf8<1500> leadingText(const TDesC8& text, int count) {
    TFixedBuf8<1500> out;
    int n = count < text.Length() ? count : text.Length();
    if (n > out.MaxLength()) {
        n = out.MaxLength();
    }
    if (n > 0) {
        out.Append(text.Ptr(), n);
    }
    return out;
}

TFixedBuf8<1500> textRange(const TDesC8& text, int first, int last) {
    if (first < 0 || first >= text.Length() || last < first) {
        return TFixedBuf8<1500>();
    }
    // The end is held to the text: with length 10, first 8 and last 20, end is 10 and two bytes
    // are kept.
    const int end = last < text.Length() ? last + 1 : text.Length();
    TDes8 rest(text.Ptr() + first, end - first);
    return leadingText(rest, rest.Length());
}

void stripTags(const TDesC8& src, TDes8& dst) {
    // Bytes that find the work buffer full are dropped. On the stack: every message passes here.
    std::array<uint8_t, kStrippedLimit> work;
    int kept = 0;
    // keep copies only what still fits in work. Once 1500 bytes are kept, later runs are dropped
    // while the scan goes on.
    const auto keep = [&](const uint8_t* from, int count) {
        count = std::min(count, kStrippedLimit - kept);
        if (count > 0) {
            std::memcpy(work.data() + kept, from, static_cast<size_t>(count));
            kept += count;
        }
    };
    const int n = src.Length();
    const uint8_t* p = src.Ptr();
    int i = 0;
    while (i < n) {
        const auto* open = static_cast<const uint8_t*>(std::memchr(p + i, '<', static_cast<size_t>(n - i)));
        if (!open) {
            keep(p + i, n - i);
            break;
        }
        keep(p + i, static_cast<int>(open - p) - i);
        i = static_cast<int>(open - p);
        // Tags are short: their end is looked for byte by byte, without a call.
        const uint8_t* close = open + 1;
        while (close < p + n && *close != '>') {
            ++close;
        }
        if (close == p + n) {
            // No later "<" has a closing ">" either: the rest stays as it is.
            keep(open, n - i);
            break;
        }
        // Scanning resumes just past the ">", so the tag's bytes are never kept.
        i = static_cast<int>(close - p) + 1;
    }
    if (kept <= dst.MaxLength()) {
        dst.Zero();
        dst.Append(work.data(), kept);
    }
}

std::string loggableText(const TDesC8& text, bool escapeHighBytes) {
    std::string out;
    for (int i = 0; i < text.Length(); ++i) {
        const uint8_t c = text.Ptr()[i];
        // Bytes below 0x20 and DEL become four characters each; for example, a line feed becomes
        // \x0A.
        if (c < 0x20 || c == 0x7F || (escapeHighBytes && c >= 0x80)) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool isAcceptableContactId(const TDesC8& id, bool icq) {
    const uint8_t* p = id.Ptr();
    const int n = id.Length();
    if (n == 0) {
        return false;
    }
    for (int i = 0; i < n;) {
        uint32_t codePoint = 0;
        // A length of 0 or less is taken as invalid UTF-8. The C1 controls 0x80 to 0x9F are
        // refused along with the C0 controls and DEL.
        const int length = utf8DecodeChar(codePoint, p + i, n - i);
        if (length <= 0 || codePoint < 0x20 || codePoint == 0x7F || (codePoint >= 0x80 && codePoint < 0xA0)) {
            return false;
        }
        if (icq && (codePoint < '0' || codePoint > '9')) {
            return false;
        }
        i += length;
    }
    return true;
}

int htmlMarkAt(const TDesC8& text) {
    static constexpr std::string_view kMark = "<html";
    const uint8_t* p = text.Ptr();
    int i = 0;
    // Only space, tab, CR and LF count as blanks before the mark.
    while (i < text.Length() && (p[i] == ' ' || p[i] == '\t' || p[i] == '\r' || p[i] == '\n')) {
        ++i;
    }
    if (text.Length() - i < static_cast<int>(kMark.size())) {
        return -1;
    }
    for (size_t k = 0; k < kMark.size(); ++k) {
        // Each text byte is lower-cased and compared with the lower-case mark, so "<HTML", "<Html"
        // and "<html" all match.
        if (std::tolower(p[i + static_cast<int>(k)]) != kMark[k]) {
            return -1;
        }
    }
    return i;
}

TFixedBuf8<1500> stripMarkup(const TDesC8& text) {
    // Only a '<' as the very first byte switches tag removal on; a leading blank is enough to keep
    // every tag.
    if (text.Length() == 0 || text.Ptr()[0] != '<') {
        return leadingText(text, text.Length());
    }
    TFixedBuf8<1500> out;
    bool inTag = false;
    for (int i = 0; i < text.Length(); ++i) {
        const uint8_t c = text.Ptr()[i];
        if (inTag) {
            inTag = c != '>';
        } else if (c == '<') {
            inTag = true;
        } else {
            out.Append(c);
        }
    }
    return out;
}

TFixedBuf8<100> normalizeScreenName(TDes8& name) {
    const std::string text = normalizedScreenName(name);
    TFixedBuf8<100> out;
    out.Append(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
    return out;
}

std::string_view lowerCaseInto(std::string_view text, char* out) {
    for (size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        out[k] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return std::string_view(out, text.size());
}

std::string_view screenNameIdInto(std::string_view name, char* out) {
    // Every notice and message passes here: each byte is written, and a blank is overwritten by
    // the next one. The two never overlap, which the compiler is told so that it keeps the byte
    // in hand.
    const char* __restrict in = name.data();
    char* __restrict kept = out;
    size_t n = 0;
    for (size_t k = 0; k < name.size(); ++k) {
        const char c = in[k];
        kept[n] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        // n does not advance for a blank, so the next byte overwrites it. For "Ab C", the bytes a,
        // b, blank and c land at 0, 1, 2 and 2, giving "abc".
        n += c != ' ';
    }
    return std::string_view(out, n);
}

std::string screenNameId(std::string_view name) {
    std::string out(name.size(), '\0');
    // The id is never longer than the name, so the string shrinks to the view's length.
    out.resize(screenNameIdInto(name, out.data()).size());
    return out;
}

std::string normalizedScreenName(TDes8& name) {
    constexpr size_t kLimit = 100;
    // The caller's descriptor is changed in place. The 100-byte cut applies after the blanks are
    // removed.
    name.LowerCase();
    std::string out = screenNameId(textView(name));
    if (out.size() > kLimit) {
        out.resize(kLimit);
    }
    return out;
}
