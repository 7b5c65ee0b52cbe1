#pragma once
// Text helpers of the OSCAR parsers: host:port addresses, cut-outs, tag removal and the
// normal form of screen names.
#include "Descriptors.h"

#include <cstdint>
#include <string>
#include <string_view>

// The bytes before the last colon (empty without a colon, or when they do not fit 100 bytes).
TFixedBuf8<100> addressHost(const TDesC8& address);
// The number after the last colon; 0 without a colon.
uint32_t addressPort(const TDesC8& address);

// The first min(count, 1500, length) bytes.
TFixedBuf8<1500> leadingText(const TDesC8& text, int count);
// Bytes first .. last inclusive, cut to the text and to 1500 bytes; empty for a range that does
// not start inside the text.
TFixedBuf8<1500> textRange(const TDesC8& text, int first, int last);

// Removes every complete tag ("<" through the next ">") of an incoming message; a "<" without a
// closing ">" stays. The result is cut to 1500 bytes; dst takes it when it fits and is left alone
// otherwise.
void stripTags(const TDesC8& src, TDes8& dst);
// A text that starts with "<" loses every tag (one without its ">" runs to the end); any other
// text comes back as it is. Cut to 1500 bytes.
TFixedBuf8<1500> stripMarkup(const TDesC8& text);

// Where the text's "<HTML" (in any case) begins when only blanks precede it, or -1: the mark of
// an ICQ text that carries markup. Other ICQ texts are plain and reach the host as they are.
int htmlMarkAt(const TDesC8& text);
inline bool isMarkedHtml(const TDesC8& text) {
    return htmlMarkAt(text) >= 0;
}

// A peer's text as the log may show it: control characters (and, with escapeHighBytes, every
// byte from 0x80 up) as \xNN, so a name cannot forge log lines or drive a terminal.
std::string loggableText(const TDesC8& text, bool escapeHighBytes = false);

// True for a contact id the host may be handed: not empty, no control characters, valid UTF-8,
// and on ICQ all digits (a UIN).
bool isAcceptableContactId(const TDesC8& id, bool icq);

// The bytes of a received field as a text, where they lie: one character per byte.
inline std::string_view textView(const TDesC8& bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.Ptr()), static_cast<size_t>(bytes.Length()));
}

// The text in lower case (A-Z only) written to out, which has room for text.size() bytes; the
// result is a view of out.
std::string_view lowerCaseInto(std::string_view text, char* out);
// The name in lower case (A-Z only) without blanks: a screen name as contact ids keep it.
std::string screenNameId(std::string_view name);
// The same written to out, which has room for name.size() bytes; the id is a view of out.
std::string_view screenNameIdInto(std::string_view name, char* out);
// Lower-cases the name in place (A-Z only) and returns it without blanks, cut to 100 bytes: the
// form in which screen names are compared and kept as contact ids.
TFixedBuf8<100> normalizeScreenName(TDes8& name);
// The same as a text, with no buffer of its own.
std::string normalizedScreenName(TDes8& name);
