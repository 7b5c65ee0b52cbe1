/*
 * Computes Yahoo's challenge answers. challengeKey turns the challenge text into values, then into
 * comparison bytes and a four-byte key. It searches MD5 digests for the table and depth the
 * challenge encodes, and runs the key through the table object's transform. answerText then hashes
 * a Y64 text of the password's MD5 or MD5-crypt digest with that key, in an HMAC-like pair of
 * SHA-1 passes. The old answers take a separate path that mixes login, hash and challenge under a
 * single MD5.
 */
#include "YahooAuth.h"

#include "Md5.h"
#include "Sha1.h"

#include <array>

namespace {

constexpr char kY64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._";
constexpr char kY64Pad = '-';
constexpr char kCryptMagic[] = "$1$";
constexpr char kCryptAlphabet[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kCryptRounds = 1000;

constexpr std::string_view kChallengeAlphabet = "qzec2tb3um1olpar8whx4dfgijknsvy5";
constexpr std::string_view kOperators = "+|&%/*^-";
constexpr std::string_view kAnswerAlphabet1 = "FBZDWAGHrJTLMNOPpRSKUVEXYChImkwQ";
constexpr std::string_view kAnswerAlphabet2 = "F0E1D2C3B4A59687abcdefghijklmnop";
constexpr std::string_view kDelimiters = ",;";

constexpr int kMagicLimit = 64;
constexpr int kComparisonBytes = 20;
constexpr int kDepthLimit = 65535;
constexpr int kKeyDivisor = 96;
constexpr int kPadLength = 64;
constexpr uint8_t kInnerPad = 0x36;
constexpr uint8_t kOuterPad = 0x5C;
// The table whose key is used as it stands.
constexpr int kPlainKeyTable = 0;

std::span<const uint8_t> bytesOf(std::string_view s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

std::string_view textOf(const Md5Digest& d) {
    return {reinterpret_cast<const char*>(d.data()), d.size()};
}

// Six bits go into each character, lowest first, as in the MD5-crypt output encoding.
void cryptEncode(std::string& out, uint32_t value, int characters) {
    for (int i = 0; i < characters; ++i) {
        out += kCryptAlphabet[value & 0x3F];
        value >>= 6;
    }
}

} // namespace

CYahooAuth::CYahooAuth() : table_(std::make_unique<CYahooAuthTable>()) {}

CYahooAuth::~CYahooAuth() = default;

// The table object logs too, so it gets the same owner.
void CYahooAuth::setOwner(IYahooOwner* owner) {
    BaseServer::setOwner(owner);
    table_->setOwner(owner);
}

int CYahooAuth::indexOf(std::string_view text, uint8_t c) {
    const size_t at = text.find(static_cast<char>(c));
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

std::array<uint8_t, 4> CYahooAuth::toLittleEndian(uint32_t value) {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

// Y64 keeps Base64's bit layout with its own alphabet and '-' as padding. Three bytes give four
// characters, and a trailing one or two bytes also give four characters, ending in two or one
// pads.
std::string CYahooAuth::toY64(std::span<const uint8_t> in) {
    std::string out;
    size_t i = 0;
    for (; i + 3 <= in.size(); i += 3) {
        const uint32_t b0 = in[i], b1 = in[i + 1], b2 = in[i + 2];
        out += kY64[b0 >> 2];
        // This character holds the low 2 bits of b0 above the high 4 bits of b1; the next line
        // takes the low 4 bits of b1 above the high 2 bits of b2.
        out += kY64[((b0 * 256 + b1) & 0x3F0) >> 4];
        out += kY64[((b1 * 256 + b2) & 0xFC0) >> 6];
        out += kY64[b2 & 63];
    }
    const size_t rest = in.size() - i;
    if (rest == 1) {
        const uint32_t b = in[i];
        out += kY64[b >> 2];
        // With one byte left, its low 2 bits become the top of the second character: 0xFF gives
        // indexes 63 and 48.
        out += kY64[(b & 3) * 16];
        out += kY64Pad;
        out += kY64Pad;
    } else if (rest == 2) {
        const uint32_t b0 = in[i], b1 = in[i + 1];
        out += kY64[b0 >> 2];
        out += kY64[((b0 * 256 + b1) & 0x3F0) >> 4];
        out += kY64[(b1 & 15) * 4];
        out += kY64Pad;
    }
    return out;
}

std::string CYahooAuth::toY64(std::string_view bytes) {
    return toY64(bytesOf(bytes));
}

std::string CYahooAuth::fromY64(std::string_view text) {
    // Characters outside the alphabet, the pad among them, decode as 0.
    auto value = [](char c) -> uint32_t {
        if (c >= 'A' && c <= 'Z')
            return static_cast<uint32_t>(c - 'A');
        if (c >= 'a' && c <= 'z')
            return static_cast<uint32_t>(c - 'a' + 26);
        if (c >= '0' && c <= '9')
            return static_cast<uint32_t>(c - '0' + 52);
        if (c == '.')
            return 62;
        if (c == '_')
            return 63;
        return 0;
    };
    std::string out;
    // Only whole groups of four are read; a shorter tail is dropped.
    for (size_t i = 0; i + 4 <= text.size(); i += 4) {
        const uint32_t v1 = value(text[i]), v2 = value(text[i + 1]), v3 = value(text[i + 2]),
                       v4 = value(text[i + 3]);
        out += static_cast<char>((v1 << 2 | v2 >> 4) & 0xFF);
        // A pad in third place ends the output after one byte of the group, and a pad in fourth
        // place after two.
        if (text[i + 2] == kY64Pad)
            break;
        out += static_cast<char>((v2 << 4 | ((v3 >> 2) & 15)) & 0xFF);
        if (text[i + 3] == kY64Pad)
            break;
        out += static_cast<char>((v3 << 6 | v4) & 0xFF);
    }
    return out;
}

// Implements the MD5-crypt scheme with the magic prefix and the fixed salt. A digest of password,
// magic and salt is extended by an alternate digest and by the bits of the password's length. It
// is then stretched over 1000 rounds and encoded as 22 characters after the prefix and salt.
std::string CYahooAuth::yahooCrypt(std::string_view password) {
    const std::string_view salt = kCryptSalt;
    Md5Context ctx;
    md5Init(ctx);
    md5Update(ctx, bytesOf(password));
    md5Update(ctx, bytesOf(kCryptMagic));
    md5Update(ctx, bytesOf(salt));
    const std::string altInput = std::string(password) + std::string(salt) + std::string(password);
    const Md5Digest alt = md5(altInput);
    // Adds as many alternate-digest bytes as the password is long, 16 at a time; an empty password
    // adds none.
    for (size_t left = password.size(); left > 0;) {
        const size_t n = left > 16 ? 16 : left;
        md5Update(ctx, std::span(alt.data(), n));
        left -= n;
    }
    const uint8_t zero = 0;
    // One step runs per bit of the length, lowest bit first: a set bit adds a zero byte, and a
    // clear bit adds the password's first character.
    for (size_t i = password.size(); i != 0; i >>= 1) {
        md5Update(ctx, (i & 1) ? std::span(&zero, 1) : bytesOf(password.substr(0, 1)));
    }
    Md5Digest final = md5Final(ctx);
    // Odd rounds start with the password and end with the previous digest, and even rounds do the
    // reverse. The salt is left out every third round and the password every seventh.
    for (int r = 0; r < kCryptRounds; ++r) {
        Md5Context round;
        md5Init(round);
        md5Update(round, (r & 1) ? bytesOf(password) : std::span<const uint8_t>(final));
        if (r % 3 != 0)
            md5Update(round, bytesOf(salt));
        if (r % 7 != 0)
            md5Update(round, bytesOf(password));
        md5Update(round, (r & 1) ? std::span<const uint8_t>(final) : bytesOf(password));
        final = md5Final(round);
    }
    std::string out = std::string(kCryptMagic) + std::string(salt) + "$";
    // Each triple of digest bytes becomes four characters, and byte 11 alone becomes the last two.
    const int groups[5][3] = {{0, 6, 12}, {1, 7, 13}, {2, 8, 14}, {3, 9, 15}, {4, 10, 5}};
    for (const auto& g : groups) {
        cryptEncode(out, (uint32_t{final[g[0]]} << 16) | (uint32_t{final[g[1]]} << 8) | final[g[2]], 4);
    }
    cryptEncode(out, final[11], 2);
    return out;
}

CYahooAuth::Key CYahooAuth::challengeKey(const std::string& challenge) const {
    Key key;
    // Magic values: a letter or digit sets the work value, an operator stores it with its own.
    std::array<int, kMagicLimit> magic{};
    int n = 0;
    int work = 0;
    // Parentheses are skipped, and a letter or digit only sets work. Any other character stores
    // work together with its operator index; a character outside the operators gives index -1,
    // which makes the stored value -1.
    for (const char ch : challenge) {
        const auto c = static_cast<uint8_t>(ch);
        if (c == '(' || c == ')') {
            continue;
        }
        if (isLetter(c) || isDigit(c)) {
            work = indexOf(kChallengeAlphabet, c) * 8;
            continue;
        }
        // Once 64 values are stored, the next operator character ends the reading.
        if (n == kMagicLimit) {
            break;
        }
        magic[static_cast<size_t>(n++)] = work | indexOf(kOperators, c);
    }
    // The loop goes down from the end, so each value is mixed with its predecessor before that
    // predecessor itself changes; every value therefore uses the original value before it.
    for (int i = n - 2; i >= 0; --i) {
        const auto at = static_cast<size_t>(i);
        magic[at + 1] = (((magic[at] & 0xFF) * 205) & 0xFF) ^ (magic[at + 1] & 0xFF);
    }

    // Comparison bytes, from one-, two- and three-value leads; a lead never reads past the values.
    std::vector<uint8_t> comparison;
    // Reading starts at the second value, and a lead that is the last value ends the reading. A
    // lead below 0x80 stands alone, one below 0xE0 takes one following value, and a larger one
    // takes two. Each lead yields two bytes, so ten leads fill the 20.
    int x = 1;
    while (static_cast<int>(comparison.size()) < kComparisonBytes) {
        if (x >= n) {
            break;
        }
        const int c = magic[static_cast<size_t>(x++)];
        if (x >= n) {
            break;
        }
        int v = 0;
        if (c <= 0x7F) {
            v = c;
        } else if (c < 0xE0) {
            v = ((c & 0x1F) << 6) + (magic[static_cast<size_t>(x)] & 0x3F);
            ++x;
        } else {
            // A three-value lead whose second follower is missing fails the key instead of reading
            // past the values.
            if (x + 1 >= n) {
                key.failure = "a lead value past the challenge's values";
                return key;
            }
            v = ((((c & 0x0F) << 6) + (magic[static_cast<size_t>(x)] & 0x3F)) << 6) +
                (magic[static_cast<size_t>(x + 1)] & 0x3F);
            x += 2;
        }
        comparison.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        comparison.push_back(static_cast<uint8_t>(v & 0xFF));
    }
    if (static_cast<int>(comparison.size()) < kComparisonBytes) {
        key.failure = "a challenge with too few comparison bytes";
        return key;
    }

    // The search: which depth and table turn the key into the target digest.
    std::array<uint8_t, 7> test{comparison[0], comparison[1], comparison[2], comparison[3], 0, 0, 0};
    // The first four comparison bytes, followed by the 16-bit depth (low byte first) and the table
    // number, are hashed and compared with the remaining 16 bytes.
    Md5Digest target{};
    std::copy(comparison.begin() + 4, comparison.begin() + kComparisonBytes, target.begin());
    // Tables are tried inside depths, so the smallest fitting depth wins and, within it, the
    // lowest table. The outer loop stops once key.table is set. The worst case is 65535 times the
    // table count MD5 passes.
    for (int depth = 0; depth < kDepthLimit && key.table < 0; ++depth) {
        for (int table = 0; table < CYahooAuthTable::kTableCount; ++table) {
            test[4] = static_cast<uint8_t>(depth & 0xFF);
            test[5] = static_cast<uint8_t>(depth >> 8);
            test[6] = static_cast<uint8_t>(table);
            if (md5(std::span<const uint8_t>(test)) == target) {
                key.table = table;
                key.depth = depth;
                break;
            }
        }
    }
    // The key starts as the raw first four comparison bytes, which is also what table 0 and an
    // unmatched search leave in place.
    key.bytes.assign(comparison.begin(), comparison.begin() + 4);
    if (key.table < 0) {
        // No table fits: the server will refuse the answer, which says so better than we could.
        key.bitShort = true;
        return key;
    }
    key.bitShort = key.table == 3 || key.table == 4;
    if (key.table == kPlainKeyTable) {
        return key;
    }
    // The key is read little-endian, transformed twice with divisor 96 by the same table and
    // depth, and written back little-endian.
    uint32_t k = uint32_t{key.bytes[0]} | uint32_t{key.bytes[1]} << 8 | uint32_t{key.bytes[2]} << 16 |
                 uint32_t{key.bytes[3]} << 24;
    for (int round = 0; round < 2; ++round) {
        const CYahooAuthTable::Result r = table_->transform(k, kKeyDivisor, key.table, key.depth);
        if (!r.ok()) {
            key.failure = "the transform table data " + r.missing + " is not loaded";
            key.tableMissing = true;
            return key;
        }
        k = r.value;
    }
    const auto le = toLittleEndian(k);
    key.bytes.assign(le.begin(), le.end());
    return key;
}

// The hash text acts as the key of an HMAC-style pair: up to 64 bytes of it are XORed into the
// inner and outer pads, and a longer text is cut to 64. The inner pass covers the pad plus the key
// bytes, and the outer pass covers the pad plus the inner digest.
std::string CYahooAuth::answerText(const std::string& hashText, const Key& key) {
    std::vector<uint8_t> inner(kPadLength, kInnerPad);
    std::vector<uint8_t> outer(kPadLength, kOuterPad);
    for (size_t i = 0; i < hashText.size() && i < kPadLength; ++i) {
        inner[i] = static_cast<uint8_t>(hashText[i]) ^ kInnerPad;
        outer[i] = static_cast<uint8_t>(hashText[i]) ^ kOuterPad;
    }
    inner.insert(inner.end(), key.bytes.begin(), key.bytes.end());
    const Sha1Digest d1 = sha1(std::span<const uint8_t>(inner), key.bitShort);
    outer.insert(outer.end(), d1.begin(), d1.end());
    const Sha1Digest d2 = sha1(std::span<const uint8_t>(outer));
    std::string out;
    // Each pair of digest bytes gives five characters, so the 20-byte SHA-1 digest gives the 50 of
    // kAnswerLength. For example, v = 0x1234 selects index 2 of the first alphabet, then '=', then
    // indexes 8 and 26 of the second, then the first delimiter.
    for (size_t i = 0; i < d2.size(); i += 2) {
        const uint32_t v = uint32_t{d2[i]} * 256 + d2[i + 1];
        out += kAnswerAlphabet1[(v >> 11) & 31];
        out += '=';
        out += kAnswerAlphabet2[(v >> 6) & 31];
        out += kAnswerAlphabet2[(v >> 1) & 31];
        out += kDelimiters[v & 1];
    }
    return out;
}

CYahooAuth::Answers CYahooAuth::answers(const std::string&, const std::string& password,
                                        const std::string& challenge) const {
    Answers result;
    const Key key = challengeKey(challenge);
    // A failed key yields no answers at all; both answer texts stay empty.
    if (!key.failure.empty()) {
        result.failure = key.failure;
        result.tableMissing = key.tableMissing;
        return result;
    }
    // answer6 uses the MD5 of the password and answer96 the MD5 of its MD5-crypt text, each
    // Y64-encoded before answerText.
    result.answer6 = answerText(toY64(textOf(md5(password))), key);
    result.answer96 = answerText(toY64(textOf(md5(yahooCrypt(password)))), key);
    return result;
}

std::string CYahooAuth::answer6(const std::string& login, const std::string& password,
                                const std::string& challenge) const {
    // Each of these single-answer calls runs the full key search again.
    return answers(login, password, challenge).answer6;
}

std::string CYahooAuth::answer96(const std::string& login, const std::string& password,
                                 const std::string& challenge) const {
    return answers(login, password, challenge).answer96;
}

std::string CYahooAuth::oldAnswer(const std::string& login, const std::string& hash,
                                  const std::string& challenge) const {
    // A challenge shorter than 16 bytes gets an empty answer.
    if (challenge.size() < 16) {
        return {};
    }
    const auto signedByte = [&](size_t i) { return static_cast<int>(static_cast<int8_t>(challenge[i])); };
    // Byte 15 is read as signed: 'k' (107) gives 107 % 8 = 3, then 3 % 5 = 3, so position 1
    // supplies the lead. A negative byte can give a negative s.
    const int s = (signedByte(15) % 8) % 5;
    static constexpr size_t kCheckAt[5] = {7, 9, 15, 1, 3};
    if (s < 0) {
        // A negative s answers with the Y64 of the MD5 of nothing, ignoring login and hash.
        return toY64(textOf(md5(std::string_view())));
    }
    const auto lead = static_cast<uint8_t>(challenge[kCheckAt[s]]);
    // The buffer starts with one challenge character, chosen by the lead byte modulo 16, followed
    // by the three inputs in the order s picks.
    std::string buffer(1, challenge[lead % 16]);
    switch (s) {
    case 0:
        buffer += hash + login + challenge;
        break;
    case 1:
        buffer += login + challenge + hash;
        break;
    case 2:
        buffer += challenge + hash + login;
        break;
    case 3:
        buffer += login + hash + challenge;
        break;
    default:
        buffer += hash + challenge + login;
        break;
    }
    return toY64(textOf(md5(buffer)));
}

std::string CYahooAuth::oldAnswer6(const std::string& login, const std::string& password,
                                   const std::string& challenge) const {
    return oldAnswer(login, toY64(textOf(md5(password))), challenge);
}

std::string CYahooAuth::oldAnswer96(const std::string& login, const std::string& password,
                                    const std::string& challenge) const {
    return oldAnswer(login, toY64(textOf(md5(yahooCrypt(password)))), challenge);
}
