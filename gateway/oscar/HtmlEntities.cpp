/*
 * Escapes and unescapes "<", ">" and "&" into fixed-capacity descriptors. htmlEscape appends each
 * entity or whole UTF-8 character, or skips it when it does not fit, and goes on with the next
 * one. htmlUnescape copies each run of bytes up to an "&" in one append, then decodes the entity
 * found there.
 */
#include "HtmlEntities.h"

#include <algorithm>
#include <cstring>

namespace {

// Appends the whole text or nothing; false for nothing.
bool appendWhole(TDes8& out, const char* text) {
    const int n = static_cast<int>(std::strlen(text));
    if (out.Length() + n > out.MaxLength()) {
        return false;
    }
    out.Append(reinterpret_cast<const uint8_t*>(text), n);
    return true;
}

bool startsAt(const TDesC8& in, int at, const char* text) {
    const int n = static_cast<int>(std::strlen(text));
    return at + n <= in.Length() && std::memcmp(in.Ptr() + at, text, n) == 0;
}

// Appends as much of the run as out has room for.
void appendFitting(TDes8& out, const uint8_t* bytes, int count) {
    // When out is already full the room is 0 or less, and nothing is appended.
    const int n = std::min(count, out.MaxLength() - out.Length());
    if (n > 0) {
        out.Append(bytes, n);
    }
}

bool isContinuation(uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

} // namespace

bool htmlEscape(TDes8& out, const TDesC8& in) {
    out.Zero();
    bool whole = true;
    int i = 0;
    while (i < in.Length() && i < out.MaxLength()) {
        const uint8_t c = in.Ptr()[i];
        if (const char* entity = c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : nullptr) {
            // appendWhole is called first so that every entity is tried, and whole stays false
            // once cleared. A later, shorter piece may still fit after a 5-byte "&amp;" did not.
            whole = appendWhole(out, entity) && whole;
            ++i;
            continue;
        }
        // The bytes of one UTF-8 character go in together or not at all.
        int n = 1;
        // A lead byte of 0xC0 or above gathers up to three following continuation bytes. For "é"
        // (C3 A9), n is 2. A stray continuation byte goes in alone.
        while (c >= 0xC0 && n < 4 && i + n < in.Length() && isContinuation(in.Ptr()[i + n])) {
            ++n;
        }
        if (out.Length() + n <= out.MaxLength()) {
            out.Append(in.Ptr() + i, n);
        } else {
            whole = false;
        }
        i += n;
    }
    // False also when the loop stopped before the end of in.
    return whole && i >= in.Length();
}

void htmlUnescape(const TDesC8& in, TDes8& out) {
    out.Zero();
    const uint8_t* p = in.Ptr();
    const int n = in.Length();
    int i = 0;
    while (i < n) {
        // The bytes up to the next "&" go in as one run.
        const auto* amp = static_cast<const uint8_t*>(std::memchr(p + i, '&', static_cast<size_t>(n - i)));
        const int at = amp ? static_cast<int>(amp - p) : n;
        appendFitting(out, p + i, at - i);
        i = at;
        if (i == n) {
            break;
        }
        // "&amp;" is tried before the shorter forms. For example, "&gt;x" becomes ">x".
        if (startsAt(in, i, "&amp;")) {
            out.Append(uint8_t{'&'});
            i += 5;
        } else if (i + 3 < n && startsAt(in, i, "&gt")) {
            out.Append(uint8_t{'>'});
            i += 4;
        } else if (i + 3 < n && startsAt(in, i, "&lt")) {
            out.Append(uint8_t{'<'});
            i += 4;
        } else {
            // A "&" that starts no known entity is copied, and scanning resumes on the byte after
            // it.
            out.Append(uint8_t{'&'});
            ++i;
        }
    }
}
