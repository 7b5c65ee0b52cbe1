/*
 * Holds the transform tables that challengeKey needs and applies them. loadText parses a
 * line-based text of function entries and of byte and bit records. A function entry gives an
 * operation and two arguments for a table and index; a record gives 256 substitution bytes or 32
 * bit positions under a key. transform picks an entry by the value modulo the divisor and applies
 * it, and for depths above 1 it chains further entries chosen from a hash of the value. A lookup
 * that finds nothing reports what was missing.
 */
#include "YahooAuthTable.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

constexpr uint32_t kChainMultiplier = 0x9E3779B1u;
constexpr uint32_t kChainStep = 69069u;
constexpr std::streamsize kFileLimit = 4 * 1024 * 1024;

// Signs are refused because strtoull would accept them and wrap a minus. Base 0 takes decimal, 0x
// hex and 0-prefixed octal; overflow, trailing characters or a value over limit fail.
bool parseWord(const std::string& token, uint32_t limit, uint32_t& out) {
    if (token.empty() || token[0] == '-' || token[0] == '+') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(token.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || v > limit) {
        return false;
    }
    out = static_cast<uint32_t>(v);
    return true;
}

// This is a linear search that returns the first record with the key, so a repeated key leaves the
// later record unused.
const std::vector<uint8_t>* findRecord(const auto& records, uint32_t key) {
    for (const auto& r : records) {
        if (r.key == key) {
            return &r.values;
        }
    }
    return nullptr;
}

std::string hexKey(uint32_t key) {
    std::ostringstream s;
    s << "0x" << std::hex << key;
    return s.str();
}

} // namespace

// An unset or empty setting is not an error: it loads nothing and reports success.
bool CYahooAuthTable::loadFromSetting() {
    const char* path = std::getenv(kFileSetting);
    if (!path || !*path) {
        return true;
    }
    return loadFile(path);
}

bool CYahooAuthTable::loadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    if (in) {
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string error;
    // A file that failed to open leaves the stream failed without eof, which is the unreadable
    // case.
    if (!in && !in.eof()) {
        error = "cannot be read";
    } else if (static_cast<std::streamsize>(text.size()) > kFileLimit) {
        error = "is too large";
    } else if (loadText(text, error)) {
        printLog("CYahooAuthTable: transform tables loaded");
        return true;
    }
    printLog("CYahooAuthTable: transform table file refused: " + error);
    return false;
}

bool CYahooAuthTable::loadText(const std::string& text, std::string& error) {
    // Parsing fills a local Data and replaces data_ only at the end, so any refused line leaves
    // the tables as they were.
    Data data;
    std::istringstream lines(text);
    std::string line;
    // number counts every line, blank and comment lines too, so errors name the line as it stands
    // in the file.
    int number = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words),
                                   std::istream_iterator<std::string>()};
        // Tokens are never empty, so w[0][0] exists; a '#' at the start of the first word skips
        // the line.
        if (w.empty() || w[0][0] == '#') {
            continue;
        }
        std::vector<uint32_t> v;
        const bool isByte = w[0] == "byte";
        const bool isBit = w[0] == "bit";
        if (w[0] == "function") {
            // A function entry has six words: the keyword, table, index, type and two arguments.
            // Table and index are range-checked so that the slot below exists.
            if (w.size() != 6) {
                return fail("a function entry has 5 values");
            }
            uint32_t table = 0, index = 0;
            Entry e;
            if (!parseWord(w[1], kTableCount - 1, table) || !parseWord(w[2], kEntryCount - 1, index) ||
                !parseWord(w[3], 0xFFFFFFFFu, e.type) || !parseWord(w[4], 0xFFFFFFFFu, e.argument1) ||
                !parseWord(w[5], 0xFFFFFFFFu, e.argument2)) {
                return fail("bad function entry value");
            }
            auto& slot = data.functions[table][index];
            if (slot) {
                return fail("function entry given twice");
            }
            slot = e;
        } else if (isByte || isBit) {
            // A bit record carries a list number (1 or 2) before its key, and a byte record only
            // the key, so the values start at word 3 or 2.
            const size_t head = isBit ? 3 : 2;
            const size_t count = isBit ? kBitValues : kByteValues;
            if (w.size() != head + count) {
                return fail(std::string(isBit ? "a bit record has 32" : "a byte record has 256") + " values");
            }
            uint32_t list = 1, key = 0;
            // list stays 1 for byte records, whose parse is skipped; for bit records 0 is refused
            // and the parse caps the list at 2.
            if ((isBit && !parseWord(w[1], 2, list)) || list == 0 ||
                !parseWord(w[head - 1], 0xFFFFFFFFu, key)) {
                return fail("bad record key");
            }
            Record record{key, {}};
            for (size_t i = head; i < w.size(); ++i) {
                uint32_t value = 0;
                if (!parseWord(w[i], isBit ? kBitValues - 1 : kByteValues - 1, value)) {
                    return fail("bad record value");
                }
                record.values.push_back(static_cast<uint8_t>(value));
            }
            auto& records = isByte ? data.bytes : list == 1 ? data.bits1 : data.bits2;
            const size_t limit = isByte ? kByteRecordLimit : list == 1 ? kBitList1Limit : kBitList2Limit;
            // Each list holds a limited number of records; a duplicate key is not refused here.
            if (records.size() >= limit) {
                return fail("too many records");
            }
            records.push_back(std::move(record));
        } else {
            return fail("unknown record");
        }
    }
    data_ = std::move(data);
    return true;
}

// True only when no function slot is filled and every record list is empty.
bool CYahooAuthTable::empty() const {
    for (const auto& table : data_.functions) {
        for (const auto& e : table) {
            if (e) {
                return false;
            }
        }
    }
    return data_.bytes.empty() && data_.bits1.empty() && data_.bits2.empty();
}

CYahooAuthTable::Result CYahooAuthTable::byteLookup(uint32_t key, uint32_t index) const {
    // apply always passes indexes in range here and in bitLookup, below 256 and below 32.
    if (index >= kByteValues) {
        return {};
    }
    const auto* values = findRecord(data_.bytes, key);
    if (!values) {
        return {0, "byte table " + hexKey(key)};
    }
    return {(*values)[index], {}};
}

CYahooAuthTable::Result CYahooAuthTable::bitLookup(uint32_t key, uint32_t index) const {
    if (index >= kBitValues) {
        return {};
    }
    // List 1 is searched before list 2, so a key in both uses the list-1 record.
    const auto* values = findRecord(data_.bits1, key);
    if (!values) {
        values = findRecord(data_.bits2, key);
    }
    if (!values) {
        return {0, "bit table " + hexKey(key)};
    }
    return {(*values)[index], {}};
}

std::optional<CYahooAuthTable::Entry> CYahooAuthTable::entryAt(int table, uint32_t index,
                                                               std::string& missing) const {
    // A bad table or index and an empty slot both report the same missing text; in the second case
    // the empty optional is returned as well.
    if (table < 0 || table >= kTableCount || index >= kEntryCount) {
        missing = "function table " + std::to_string(table) + " entry " + std::to_string(index);
        return std::nullopt;
    }
    const auto& entry = data_.functions[static_cast<size_t>(table)][index];
    if (!entry) {
        missing = "function table " + std::to_string(table) + " entry " + std::to_string(index);
    }
    return entry;
}

bool CYahooAuthTable::apply(const Entry& entry, uint32_t& value, std::string& missing) const {
    // A type that matches no operation returns false without naming anything missing.
    switch (static_cast<Operation>(entry.type)) {
    case Operation::Xor:
        value ^= entry.argument1;
        return true;
    case Operation::MultiplyAdd:
        // Wraps mod 2^32.
        value = value * entry.argument1 + entry.argument2;
        return true;
    case Operation::ByteSubstitute: {
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            // Each of the four bytes, low byte first, is replaced through the byte record keyed by
            // argument1.
            const Result r = byteLookup(entry.argument1, (value >> shift) & 0xFFu);
            if (!r.ok()) {
                missing = r.missing;
                return false;
            }
            out |= (r.value & 0xFFu) << shift;
        }
        value = out;
        return true;
    }
    case Operation::BitPermute:
    case Operation::BitPermute2: {
        uint32_t z = 0;
        // Bit j of the input lands at the position the record's j-th value names. z starts at
        // zero, and where two values name one position, the later j decides.
        for (uint32_t j = 0; j < 32; ++j) {
            const Result r = bitLookup(entry.argument1, j);
            if (!r.ok()) {
                missing = r.missing;
                return false;
            }
            const uint32_t bit = 1u << (r.value & 31u);
            z = ((value >> j) & 1u) ? (z | bit) : (z & ~bit);
        }
        value = z;
        return true;
    }
    default:
        return false;
    }
}

CYahooAuthTable::Result CYahooAuthTable::transform(uint32_t value, uint32_t divisor, int table,
                                                   int depth) const {
    Result result;
    if (divisor == 0) {
        result.missing = "a divisor";
        return result;
    }
    // The first entry is chosen by the value itself: value 1000 with divisor 96 picks index 40.
    auto entry = entryAt(table, value % divisor, result.missing);
    if (!entry) {
        return result;
    }
    // If the first entry cannot be applied, the value so far is returned with whatever missing
    // text apply set.
    if (!apply(*entry, value, result.missing)) {
        result.value = value;
        return result;
    }
    // Depth 0 or 1 means only the first entry is applied; each further level applies one more.
    while (depth > 1) {
        uint32_t h = (value & 0xFFu) * kChainMultiplier;
        h = (h ^ ((value >> 8) & 0xFFu)) * kChainMultiplier;
        h = (h ^ ((value >> 16) & 0xFFu)) * kChainMultiplier;
        h = (h ^ ((value >> 24) & 0xFFu)) * kChainMultiplier;
        // The index comes from a hash of the four bytes taken before the value is multiplied, and
        // it is below both 256 and the divisor.
        const uint32_t index = ((((h ^ (h >> 8)) >> 16) ^ h ^ (h >> 8)) & 0xFFu) % divisor;
        --depth;
        value *= kChainStep;
        entry = entryAt(table, index, result.missing);
        if (!entry) {
            return result;
        }
        // A failed step stops the chain but keeps the value reached so far.
        if (!apply(*entry, value, result.missing)) {
            break;
        }
    }
    result.value = value;
    return result;
}
