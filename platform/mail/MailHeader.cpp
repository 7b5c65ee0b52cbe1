/*
 * Makes header text fit on one line and writes non-ASCII words as RFC 2047 encoded words.
 * EncodeHeaderValue strips CR and LF, splits at single spaces and copies ASCII words unchanged. It
 * gathers each run of adjacent non-ASCII words into one span, which encodedWords cuts into
 * UTF-8-safe chunks through chunkEnd and base64-encodes. FormatMailbox applies the same encoding
 * to a display name, or quotes an ASCII name that holds specials.
 */
#include "MailHeader.h"

#include <vector>

namespace kmail {

namespace {

// An encoded word is "=?UTF-8?B?" + base64 + "?=": 12 characters around at most 63 of base64,
// so 45 bytes of text at most.
constexpr std::string_view kEncodedPrefix = "=?UTF-8?B?";
constexpr std::string_view kEncodedSuffix = "?=";
// 45 bytes are 15 groups of three, so 60 base64 digits and a word of 72 characters.
constexpr size_t kEncodedChunk = 45;

bool isAscii(std::string_view word) {
    for (unsigned char c : word) {
        if (c > 127)
            return false;
    }
    return true;
}

std::string base64(std::string_view bytes) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += digits[v & 63];
    }
    // One leftover byte gives two digits and "==", and two leftover bytes give three digits and
    // one '='.
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Where a chunk of at most max bytes may end without cutting a UTF-8 sequence.
size_t chunkEnd(std::string_view text, size_t start, size_t max) {
    size_t end = std::min(text.size(), start + max);
    if (end == text.size())
        return end;
    // Steps back over continuation bytes (10xxxxxx) so the chunk ends just before a lead byte; for
    // example, a 2-byte character that straddles byte 45 moves end to 44.
    while (end > start && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    // If every byte back to start is a continuation byte, the cut stays at max, so the loop in
    // encodedWords always moves forward.
    return end > start ? end : std::min(text.size(), start + max);
}

std::string encodedWords(std::string_view text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const size_t end = chunkEnd(text, at, kEncodedChunk);
        if (!out.empty())
            out += ' ';
        out += kEncodedPrefix;
        out += base64(text.substr(at, end - at));
        out += kEncodedSuffix;
        at = end;
    }
    return out;
}

std::vector<std::string_view> splitAtSpaces(std::string_view text) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (true) {
        const size_t space = text.find(' ', at);
        // Two spaces in a row give an empty word, which is ASCII and is rejoined with one space,
        // so the spacing survives; empty text gives one empty word.
        words.push_back(
            text.substr(at, space == std::string_view::npos ? std::string_view::npos : space - at));
        if (space == std::string_view::npos)
            return words;
        at = space + 1;
    }
}

bool hasSpecials(std::string_view name) {
    return name.find_first_of("()<>[]:;@\\,.\"") != std::string_view::npos;
}

} // namespace

std::string StripLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != '\r' && c != '\n')
            out += c;
    }
    return out;
}

std::string EncodeHeaderValue(std::string_view text) {
    const std::string clean = StripLineBreaks(text);
    const std::vector<std::string_view> words = splitAtSpaces(clean);
    std::string out;
    for (size_t i = 0; i < words.size();) {
        if (i > 0)
            out += ' ';
        if (isAscii(words[i])) {
            out += words[i++];
            continue;
        }
        // A run of non-ASCII words is one text: decoders drop the space between encoded words.
        size_t last = i;
        while (last + 1 < words.size() && !isAscii(words[last + 1]))
            ++last;
        // The words are views into clean, so this span runs from the run's first word to its last
        // with the spaces between them included.
        const char* begin = words[i].data();
        const char* end = words[last].data() + words[last].size();
        out += encodedWords(std::string_view(begin, static_cast<size_t>(end - begin)));
        i = last + 1;
    }
    return out;
}

std::string FormatMailbox(std::string_view name, std::string_view address) {
    const std::string cleanAddress = StripLineBreaks(address);
    const std::string cleanName = StripLineBreaks(name);
    if (cleanName.empty())
        return "<" + cleanAddress + ">";
    std::string shown;
    if (!isAscii(cleanName)) {
        // Specials in a non-ASCII name travel inside the base64, so no quoting is needed.
        shown = encodedWords(cleanName);
    } else if (hasSpecials(cleanName)) {
        // For example, J. Doe holds a dot and becomes "J. Doe"; each quote or backslash inside
        // gets a backslash in front.
        shown = "\"";
        for (char c : cleanName) {
            if (c == '"' || c == '\\')
                shown += '\\';
            shown += c;
        }
        shown += '"';
    } else {
        shown = cleanName;
    }
    return shown + " <" + cleanAddress + ">";
}

} // namespace kmail
