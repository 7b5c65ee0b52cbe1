#pragma once
// The character sets of OSCAR message texts and their crossings to and from the host's UTF-8.

#include "Descriptors.h"

#include <cstdint>
#include <string>
#include <vector>

// The longest message text a receiving gateway delivers whole, in bytes as sent and as UTF-8.
inline constexpr int kOscarTextLimit = 1499;

enum class OscarCharset : uint16_t {
    Ascii = 0,
    Ucs2 = 2, // UTF-16, big-endian
    Latin1 = 3,
};

// The text's bytes as UTF-8: UCS-2 decoded (an odd last byte dropped), Latin-1 widened; ASCII and
// any set we do not know pass as they are.
std::string oscarTextToUtf8(const uint8_t* bytes, int length, uint16_t charset);
// The same without a copy where none is needed: the text itself (a view of it) when its set
// passes as it is, else a view of work, which then holds the decoded text.
TDes8 oscarTextAsUtf8(const TDesC8& text, uint16_t charset, std::string& work);

struct OscarOutgoingText {
    OscarCharset charset = OscarCharset::Ascii;
    std::string bytes;
    bool cut = false; // the text did not fit and lost its end, at a whole character
};

// A host text ready for a message: pure ASCII stays so, anything else becomes UCS-2; at most
// room bytes.
OscarOutgoingText oscarTextFromUtf8(const std::string& utf8, int room);

// A host text as the messages that carry it whole, in order: each at most room bytes as sent and
// as UTF-8, cut between whole characters and never inside "&lt;", "&gt;" or "&amp;" (the entities
// of an escaped AIM text). Empty when a character does not fit room on its own.
std::vector<OscarOutgoingText> oscarTextPieces(const std::string& utf8, int room);
