#pragma once
// Header values of an outgoing mail: outside input that must stay on its one line, and words
// outside ASCII written as RFC 2047 encoded words.
#include <string>
#include <string_view>

namespace kmail {

// The text with every CR and LF removed.
std::string StripLineBreaks(std::string_view text);

// The value ready for a header line: line breaks stripped, each run of words holding a byte
// above 127 written as UTF-8 base64 encoded words (spaces inside the run travel inside them),
// every encoded word at most 75 characters and never splitting a character.
std::string EncodeHeaderValue(std::string_view text);

// A display name and address as one mailbox: the address alone for an empty name, else the
// name (quoted when it holds specials, encoded when it holds non-ASCII) and "<address>".
std::string FormatMailbox(std::string_view name, std::string_view address);

} // namespace kmail
