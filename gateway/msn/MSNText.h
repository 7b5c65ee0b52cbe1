#pragma once
// Text forms of the MSN protocol: URL encoding of nicks and group names, the Y64 form of bodies
// between clients of our own kind, the state words, the challenge answer, addresses and the
// cookie's mask in logged lines.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace msn {

// Control bytes, the blank and the reserved characters become "%" and two lower-case digits;
// bytes from 128 up stay.
std::string urlEncode(std::string_view text);
// One pass: "%" and two hexadecimal digits become their byte; any other "%" stays.
std::string urlDecode(std::string_view text);

// Base64 grouping over "A-Za-z0-9._" with "-" as padding.
std::string y64Encode(std::string_view bytes);
// The reverse, stopping at the first "-" or at a character outside the alphabet.
std::string y64Decode(std::string_view text);

// The state word of an own status. Statuses 3 and 7 have no state of their own and are sent as
// online, as the other transports treat them; none for numbers below 0 or above 7.
std::optional<std::string_view> stateWordOf(int status);
// The status of a contact's state word; 0 for any word not known.
int statusOfStateWord(std::string_view word);

// The 32 lower-case hexadecimal digits answering a challenge.
std::string challengeAnswer(std::string_view challenge);

struct Address {
    std::string host;
    int port = 0;
};
// "host:port"; the default port when there is no colon; none when the port is no number.
std::optional<Address> splitAddress(std::string_view text, size_t hostLimit = 100);

// A plausible account address (an e-mail address): a local part, one "@" and a domain of at
// least two labels joined by dots, of printable ASCII without blanks, at most maxLength bytes.
bool isAccountAddress(std::string_view text, size_t maxLength);

// Cuts a UTF-8 text into pieces of at most maxBytes, never inside a character.
std::vector<std::string> splitUtf8(std::string_view text, size_t maxBytes);

// The parameters of CVR and of USR TWN I; a login that does not fit leaves the fixed words.
std::string clientVersionParameters(const std::string& login);
std::string twnInitialParameters(const std::string& login);

// The line as the log shows it: the switchboard cookie, the word after "CKI", becomes mask.
std::string withCookieMasked(std::string_view line, std::string_view mask);

} // namespace msn
