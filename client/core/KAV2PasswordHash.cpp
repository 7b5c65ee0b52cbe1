/*
 * Makes and checks salted password records of four '$'-separated parts. MakeRecord draws a salt
 * from the kernel, has the loaded password module derive the hash, and joins scheme, count and
 * both hex texts. CheckRecord splits a stored record with parse, derives again with that record's
 * own salt and count, and compares in fixed time. IsRecord runs only the parse, so it judges the
 * form without needing the module. The module is looked up at each derive, so every make or check
 * fails while it cannot be used.
 */
#include "KAV2PasswordHash.h"

#include "HexText.h"
#include "KAV2PasswordModule.h"
#include "KernelRandom.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace KAV2PasswordHash {

namespace {

constexpr std::string_view Scheme = "pbkdf2-sha256";
constexpr size_t SaltSize = 16;
constexpr size_t HashSize = 32;
// Bounds for a record read from a file: a huge count would freeze the start-up prompt.
constexpr long MinIterations = 1000;
constexpr long MaxIterations = 10000000;

using Bytes = std::vector<unsigned char>;

struct Record {
    int iterations = 0;
    Bytes salt;
    Bytes hash;
};

// Decodes exactly size bytes: text of any other length, or any character HexText::digit rejects,
// gives nothing; a 16-byte salt needs 32 characters.
std::optional<Bytes> fromHex(std::string_view text, size_t size) {
    if (text.size() != size * 2)
        return std::nullopt;
    Bytes out(size);
    for (size_t i = 0; i < size; ++i) {
        int hi = HexText::digit(text[2 * i]);
        int lo = HexText::digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out[i] = static_cast<unsigned char>(hi << 4 | lo);
    }
    return out;
}

// At most nine digits, so the largest value, 999,999,999, fits a long without overflow; empty
// text, signs and spaces fail, and the range is left to parse.
std::optional<long> parseCount(std::string_view text) {
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    long n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::optional<Record> parse(std::string_view text) {
    std::array<std::string_view, 4> parts;
    for (size_t i = 0; i < parts.size(); ++i) {
        // The first three parts end at the next '$', and the last takes the rest:
        // "pbkdf2-sha256$100000$<32 hex>$<64 hex>" gives the scheme, "100000", the salt text and
        // the hash text. Fewer than three '$' refuses the record.
        size_t cut = i + 1 < parts.size() ? text.find('$') : text.size();
        if (cut == std::string_view::npos)
            return std::nullopt;
        parts[i] = text.substr(0, cut);
        text.remove_prefix(cut == text.size() ? cut : cut + 1);
    }
    // A '$' left in the last part means the text had more than four parts.
    if (parts[0] != Scheme || parts[3].find('$') != std::string_view::npos)
        return std::nullopt;
    auto count = parseCount(parts[1]);
    auto salt = fromHex(parts[2], SaltSize);
    auto hash = fromHex(parts[3], HashSize);
    // The count is bounded before the cast, so at most 10,000,000 reaches int.
    if (!count || *count < MinIterations || *count > MaxIterations || !salt || !hash)
        return std::nullopt;
    return Record{static_cast<int>(*count), std::move(*salt), std::move(*hash)};
}

std::optional<Bytes> derive(const std::string& password, const Bytes& salt, int iterations) {
    // No module, or a module whose function reports failure, gives nothing, which callers turn
    // into no record or no match.
    const ModuleFunctions* module = PasswordModule::Current(PasswordModuleKind).Functions();
    Bytes out(HashSize);
    if (!module ||
        !module->pbkdf2Sha256(password, salt.data(), salt.size(), iterations, out.data(), out.size()))
        return std::nullopt;
    return out;
}

// Looks at every byte whatever the earlier ones held: the volatile accumulator keeps the compiler
// from stopping at the first difference, so the time says nothing about where the texts differ.
bool sameBytes(const unsigned char* a, const unsigned char* b, size_t size) {
    volatile unsigned char differ = 0;
    for (size_t i = 0; i < size; ++i)
        differ = differ | static_cast<unsigned char>(a[i] ^ b[i]);
    return differ == 0;
}

} // namespace

std::optional<std::string> MakeRecord(const std::string& password, int iterations) {
    // These are the same bounds parse applies, so every record made here reads back through
    // IsRecord and CheckRecord.
    if (iterations < MinIterations || iterations > MaxIterations)
        return std::nullopt;
    Bytes salt(SaltSize);
    if (!KernelRandom::Fill(salt.data(), salt.size()))
        return std::nullopt;
    auto hash = derive(password, salt, iterations);
    if (!hash)
        return std::nullopt;
    return std::string(Scheme) + "$" + std::to_string(iterations) + "$" + HexText::encode(salt) + "$" +
           HexText::encode(*hash);
}

bool IsRecord(const std::string& text) {
    return parse(text).has_value();
}

bool CheckRecord(const std::string& record, const std::string& password) {
    auto parsed = parse(record);
    if (!parsed)
        return false;
    auto hash = derive(password, parsed->salt, parsed->iterations);
    // derive yields HashSize bytes and parse ensured the stored hash has HashSize bytes too, so
    // the comparison stays inside both.
    return hash && sameBytes(hash->data(), parsed->hash.data(), HashSize);
}

bool SameText(const std::string& a, const std::string& b) {
    // Different lengths return at once, so only the length can show in the time.
    return a.size() == b.size() && sameBytes(reinterpret_cast<const unsigned char*>(a.data()),
                                             reinterpret_cast<const unsigned char*>(b.data()), a.size());
}

} // namespace KAV2PasswordHash
