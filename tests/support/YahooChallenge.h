#pragma once
// The test side of the Yahoo login answer: challenges built backwards from a chosen key, table and
// search depth (the inverse of the answer's first steps), and the answer texts composed from the
// gateway core's digests. Header-only: the tests that include it link the gateway core.
#include "Md5.h"
#include "Sha1.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kavio::test::yahoo {

inline constexpr char kChallengeAlphabet[] = "qzec2tb3um1olpar8whx4dfgijknsvy5";
inline constexpr char kOperators[] = "+|&%/*^-";

// A challenge whose 20 comparison bytes are the key and MD5(key, depth low, depth high, table),
// each 16-bit value written as a three-value lead, parentheses sprinkled in.
inline std::string challengeFor(std::array<uint8_t, 4> key, uint8_t table, uint16_t depth) {
    const std::array<uint8_t, 7> test{
        key[0], key[1], key[2], key[3], static_cast<uint8_t>(depth & 0xFF), static_cast<uint8_t>(depth >> 8),
        table};
    const Md5Digest target = md5(std::span<const uint8_t>(test));
    std::vector<uint8_t> comparison(key.begin(), key.end());
    comparison.insert(comparison.end(), target.begin(), target.end());
    std::vector<int> mixed{0x5B};
    for (size_t i = 0; i < comparison.size(); i += 2) {
        const int v = comparison[i] << 8 | comparison[i + 1];
        mixed.push_back(0xE0 | (v >> 12));
        mixed.push_back(0x80 | ((v >> 6) & 0x3F));
        mixed.push_back(0x80 | (v & 0x3F));
    }
    mixed.push_back(0x11);
    // Undo the mixing: each value was XORed with 205 times the one before it as first given.
    std::vector<int> given(mixed.size());
    given[0] = mixed[0];
    for (size_t i = 1; i < mixed.size(); ++i) {
        given[i] = mixed[i] ^ (((given[i - 1] & 0xFF) * 205) & 0xFF);
    }
    std::string challenge;
    for (size_t i = 0; i < given.size(); ++i) {
        challenge += kChallengeAlphabet[given[i] >> 3];
        if (i % 7 == 3) {
            challenge += "(";
        }
        challenge += kOperators[given[i] & 7];
        if (i % 7 == 3) {
            challenge += ")";
        }
    }
    return challenge;
}

// Base64 with the Y64 alphabet and pad.
inline std::string y64(std::span<const uint8_t> in) {
    static constexpr char a[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._";
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
        const size_t n = std::min<size_t>(3, in.size() - i);
        uint32_t v = 0;
        for (size_t j = 0; j < 3; ++j) {
            v = v << 8 | (j < n ? in[i + j] : 0u);
        }
        for (size_t j = 0; j < 4; ++j) {
            out += j <= n ? a[(v >> (18 - 6 * j)) & 63] : '-';
        }
    }
    return out;
}

inline std::string y64OfMd5(const std::string& text) {
    const Md5Digest d = md5(text);
    return y64(std::span<const uint8_t>(d));
}

// The 50-character answer of a hash text and a key, the first SHA-1 one bit short when asked.
inline std::string answerFor(const std::string& hashText, std::vector<uint8_t> key, bool bitShort) {
    static constexpr char one[] = "FBZDWAGHrJTLMNOPpRSKUVEXYChImkwQ";
    static constexpr char two[] = "F0E1D2C3B4A59687abcdefghijklmnop";
    std::vector<uint8_t> inner(64, 0x36), outer(64, 0x5C);
    for (size_t i = 0; i < hashText.size(); ++i) {
        inner[i] ^= static_cast<uint8_t>(hashText[i]);
        outer[i] ^= static_cast<uint8_t>(hashText[i]);
    }
    inner.insert(inner.end(), key.begin(), key.end());
    const Sha1Digest d1 = sha1(std::span<const uint8_t>(inner), bitShort);
    outer.insert(outer.end(), d1.begin(), d1.end());
    const Sha1Digest d2 = sha1(std::span<const uint8_t>(outer));
    std::string out;
    for (size_t i = 0; i < 20; i += 2) {
        const unsigned v = d2[i] * 256u + d2[i + 1];
        out += one[(v >> 11) & 31];
        out += '=';
        out += two[(v >> 6) & 31];
        out += two[(v >> 1) & 31];
        out += ",;"[v & 1];
    }
    return out;
}

} // namespace kavio::test::yahoo
