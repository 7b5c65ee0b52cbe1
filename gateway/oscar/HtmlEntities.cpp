#include "HtmlEntities.h"

#include <cstring>

namespace {

// Appends the whole text or nothing.
void appendWhole(TDes8& out, const char* text) {
    const int n = static_cast<int>(std::strlen(text));
    if (out.Length() + n <= out.MaxLength()) {
        out.Append(reinterpret_cast<const uint8_t*>(text), n);
    }
}

bool startsAt(const TDesC8& in, int at, const char* text) {
    const int n = static_cast<int>(std::strlen(text));
    return at + n <= in.Length() && std::memcmp(in.Ptr() + at, text, n) == 0;
}

} // namespace

void htmlEscape(TDes8& out, const TDesC8& in) {
    out.Zero();
    for (int i = 0; i < in.Length() && i < out.MaxLength(); ++i) {
        const uint8_t c = in.Ptr()[i];
        if (c == '<') {
            appendWhole(out, "&lt;");
        } else if (c == '>') {
            appendWhole(out, "&gt;");
        } else if (c == '&') {
            appendWhole(out, "&amp;");
        } else {
            out.Append(c);
        }
    }
}

void htmlUnescape(const TDesC8& in, TDes8& out) {
    out.Zero();
    int i = 0;
    while (i < in.Length()) {
        const uint8_t c = in.Ptr()[i];
        if (c == '&' && startsAt(in, i, "&amp;")) {
            out.Append(uint8_t{'&'});
            i += 5;
        } else if (c == '&' && i + 3 < in.Length() && startsAt(in, i, "&gt")) {
            out.Append(uint8_t{'>'});
            i += 4;
        } else if (c == '&' && i + 3 < in.Length() && startsAt(in, i, "&lt")) {
            out.Append(uint8_t{'<'});
            i += 4;
        } else {
            out.Append(c);
            ++i;
        }
    }
}
