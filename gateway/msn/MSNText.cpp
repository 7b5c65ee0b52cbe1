/*
 * Text helpers for the MSN lines, with no shared state: they build the version and login
 * parameters, percent-encode and decode, encode and decode a base-64 style text with its own
 * alphabet and pad, map status numbers and contact state words, hash the challenge answer, split
 * "host:port", check account addresses, cut UTF-8 into pieces and mask the cookie in logged lines.
 */
#include "MSNText.h"

#include "HexText.h"

#include "MSNCommandLine.h"
#include "MSNConstants.h"
#include "Md5.h"

#include <array>

namespace msn {

namespace {

// Besides bytes below 0x20 and 0x7F, these characters are percent-encoded; bytes from 0x80 up pass
// through as they are, so UTF-8 stays intact.
constexpr std::string_view kReserved = "{}|\\^~[]#<>/?:@=&;%`\" ";
constexpr std::string_view kY64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._";
constexpr char kY64Pad = '-';

struct StateWord {
    std::string_view word;
    int status;
};

// Own statuses, by number.
constexpr std::array<std::string_view, 8> kOwnStates = {"FLN", "NLN", "BSY", "NLN",
                                                        "IDL", "AWY", "HDN", "NLN"};
// Contacts' state words.
constexpr std::array<StateWord, 7> kContactStates = {
    {{"NLN", 1}, {"BSY", 2}, {"PHN", 2}, {"IDL", 4}, {"LUN", 4}, {"AWY", 5}, {"BRB", 5}}};

// The parameters, or only the fixed words when the login does not fit.
std::string withLogin(std::string_view fixed, const std::string& login, size_t size) {
    std::string out(fixed);
    // The limit counts the fixed words too: with "TWN I " (6 bytes) and a 295-byte login, 301
    // exceeds 300, so only "TWN I " is returned.
    if (out.size() + login.size() <= size)
        out += login;
    return out;
}

constexpr size_t kClientVersionSize = 200;
constexpr size_t kLoginParamsSize = 300;

} // namespace

std::string clientVersionParameters(const std::string& login) {
    return withLogin(kClientVersion, login, kClientVersionSize);
}

std::string twnInitialParameters(const std::string& login) {
    return withLogin("TWN I ", login, kLoginParamsSize);
}

std::string urlEncode(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F || kReserved.find(static_cast<char>(c)) != std::string_view::npos) {
            out += '%';
            out += hexDigit(c >> 4);
            out += hexDigit(c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string urlDecode(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a '%' followed by two valid hex digits is decoded; a stray or cut-off '%' is copied
        // as it is.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string y64Encode(std::string_view bytes) {
    std::string out;
    size_t i = 0;
    // Each whole group of three bytes becomes four alphabet characters, six bits each, taken from
    // the high bits down.
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                           static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6)
            out += kY64Alphabet[(v >> shift) & 0x3F];
    }
    const size_t rest = bytes.size() - i;
    // One byte left over gives two characters and two pads; two bytes left give three characters
    // and one pad, so the output length is always a multiple of four.
    if (rest > 0) {
        uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2)
            v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += kY64Alphabet[(v >> 18) & 0x3F];
        out += kY64Alphabet[(v >> 12) & 0x3F];
        out += rest == 2 ? kY64Alphabet[(v >> 6) & 0x3F] : kY64Pad;
        out += kY64Pad;
    }
    return out;
}

std::string y64Decode(std::string_view text) {
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    // Decoding stops at the first character outside the alphabet, the pad included; a byte is
    // emitted whenever eight bits are gathered, so "abc" followed by the pad yields two bytes and
    // two leftover bits are dropped.
    for (char c : text) {
        const size_t v = kY64Alphabet.find(c);
        if (v == std::string_view::npos)
            break;
        bits = bits << 6 | static_cast<uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

std::optional<std::string_view> stateWordOf(int status) {
    // Numbers outside 0 to 7 have no state word; several numbers share "NLN".
    if (status < 0 || static_cast<size_t>(status) >= kOwnStates.size())
        return std::nullopt;
    return kOwnStates[static_cast<size_t>(status)];
}

int statusOfStateWord(std::string_view word) {
    for (const StateWord& s : kContactStates) {
        if (s.word == word)
            return s.status;
    }
    // A word not in the table, "FLN" among them, gives 0.
    return 0;
}

std::string challengeAnswer(std::string_view challenge) {
    // The key is appended to the challenge before hashing, and the answer is the MD5 digest as hex
    // text.
    std::string text(challenge);
    text += kChallengeKey;
    return md5HexString(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::optional<Address> splitAddress(std::string_view text, size_t hostLimit) {
    // Without a colon the text, cut to hostLimit, is the host and the default port is used; with
    // one, the port must be a decimal number of at most 65535 or there is no address.
    const int colon = findByte(text, 0, ':');
    if (colon < 0)
        return Address{std::string(text.substr(0, hostLimit)), kDefaultPort};
    const std::optional<uint32_t> port = decimalValue(text.substr(static_cast<size_t>(colon) + 1));
    if (!port || *port > 65535)
        return std::nullopt;
    return Address{copyRange(0, colon, text, hostLimit), static_cast<int>(*port)};
}

bool isAccountAddress(std::string_view text, size_t maxLength) {
    // The domain check short-circuits: an '@' at the end leaves an empty domain, which fails at
    // find('.') before front() is read.
    if (text.empty() || text.size() > maxLength)
        return false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte >= 0x7F)
            return false;
    }
    const size_t at = text.find('@');
    if (at == 0 || at == std::string_view::npos || text.find('@', at + 1) != std::string_view::npos)
        return false;
    const std::string_view domain = text.substr(at + 1);
    return domain.find('.') != std::string_view::npos && domain.front() != '.' && domain.back() != '.' &&
           domain.find("..") == std::string_view::npos;
}

std::vector<std::string> splitUtf8(std::string_view text, size_t maxBytes) {
    std::vector<std::string> pieces;
    while (!text.empty()) {
        // The cut moves back over continuation bytes: with a limit of 4 and "abc" followed by a
        // two-byte character and "d", the pieces are "abc" and the character with "d".
        size_t cut = std::min(maxBytes, text.size());
        // Back off continuation bytes so the cut falls before a character's first byte.
        while (cut < text.size() && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        // When the whole window is continuation bytes, the cut falls at the limit and splits the
        // character.
        if (cut == 0)
            cut = std::min(maxBytes, text.size());
        pieces.emplace_back(text.substr(0, cut));
        text.remove_prefix(cut);
    }
    return pieces;
}

std::string withCookieMasked(std::string_view line, std::string_view mask) {
    // Only the word after " CKI ", up to a space, CR, LF or the end, is replaced by the mask;
    // other lines come back unchanged.
    static constexpr std::string_view kMethod = " CKI ";
    std::string shown(line);
    const size_t method = shown.find(kMethod);
    if (method == std::string::npos)
        return shown;
    const size_t from = method + kMethod.size();
    const size_t to = shown.find_first_of(" \r\n", from);
    shown.replace(from, (to == std::string::npos ? shown.size() : to) - from, mask);
    return shown;
}

} // namespace msn
