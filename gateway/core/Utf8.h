#pragma once
// UTF-8 to UTF-16 decoding for the texts the MSN service sends (message bodies, group names), and
// UTF-16 to UTF-8 for handing 16-bit text back as the machine's code page, which is UTF-8 here.
//
// Characters beyond the 16-bit range become a surrogate pair. Sequences that no longer exist in
// UTF-8 (five and six bytes, or values past U+10FFFF), overlong forms, stray continuation bytes
// and cut sequences are invalid: the decoder skips their bytes one by one and writes nothing for
// them, so a bad byte never costs the text around it.
#include "Descriptors.h"

#include <cstdint>
#include <string>

// Decodes the sequence at `in`, reading at most `available` bytes and stopping at a byte that does
// not continue it (a zero byte included). Returns the sequence's length with the code point in
// codePoint, or -1 when it is invalid or cut short.
int utf8DecodeChar(uint32_t& codePoint, const uint8_t* in, int available);

// Decodes the input up to its first zero byte or its first n bytes, whichever comes first, and
// returns the number of units written. `out` must hold n units: no sequence yields more units
// than it has bytes.
int utf8ToUnicode(uint16_t* out, const uint8_t* in, int n);

// Decodes the content of `in` (up to its first zero byte) into `out`, as far as `out`'s capacity
// takes whole characters, and sets `out`'s length to the units written, which it returns.
int utf8ToUnicode(TDes16& out, const TDesC8& in);

// UTF-16 to UTF-8; a surrogate without its partner becomes U+FFFD.
std::string utf16ToUtf8(const uint16_t* units, int count);
