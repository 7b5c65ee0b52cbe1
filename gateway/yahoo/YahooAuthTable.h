#pragma once
// The table-driven 32-bit transforms of the Yahoo login answer.
//
// The tables are data of the service and ship with nothing: they are loaded from a text file the
// host names (TRELINK_YAHOO_TABLES). Every line is one record of plain (unscrambled) values,
// decimal or 0x-hexadecimal, separated by blanks; empty lines and lines starting with '#' are
// skipped:
//   function <table 0-4> <index 0-95> <type> <argument 1> <argument 2>
//   byte <key> <256 values 0-255>
//   bit <list 1|2> <key> <32 values 0-31>
// At most 105 byte records, 56 bit records in list 1 and 37 in list 2; a function entry may be
// given once. Any subset may be given. A file that breaks a rule is refused whole.
// A look-up of an entry that is not loaded reports it as missing; it never reads as 0.
#include "BaseServer.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CYahooAuthTable : public BaseServer {
public:
    static constexpr int kTableCount = 5;
    static constexpr int kEntryCount = 96;
    static constexpr int kByteRecordLimit = 105;
    static constexpr int kBitList1Limit = 56;
    static constexpr int kBitList2Limit = 37;
    static constexpr int kByteValues = 256;
    static constexpr int kBitValues = 32;
    // The host's setting that names the table file.
    static constexpr const char* kFileSetting = "TRELINK_YAHOO_TABLES";

    enum class Operation : uint32_t {
        End = 0,
        Xor = 1,
        MultiplyAdd = 2,
        ByteSubstitute = 3,
        BitPermute = 4,
        BitPermute2 = 5
    };

    struct Entry {
        uint32_t type = 0;
        uint32_t argument1 = 0;
        uint32_t argument2 = 0;
    };

    // A value, or the name of the table data that was needed and not loaded.
    struct Result {
        uint32_t value = 0;
        std::string missing;
        bool ok() const { return missing.empty(); }
    };

    CYahooAuthTable() = default;

    // Loads the file named by the setting; nothing when the setting is unset or empty. False, with
    // a log line, when the file is unreadable or malformed (nothing is kept then).
    bool loadFromSetting();
    bool loadFile(const std::string& path);
    // The file's content; on failure error names the first fault and nothing is kept.
    bool loadText(const std::string& text, std::string& error);
    bool empty() const;

    Result transform(uint32_t value, uint32_t divisor, int table, int depth) const;
    Result byteLookup(uint32_t key, uint32_t index) const;
    Result bitLookup(uint32_t key, uint32_t index) const;

private:
    struct Record {
        uint32_t key;
        std::vector<uint8_t> values;
    };
    struct Data {
        std::array<std::array<std::optional<Entry>, kEntryCount>, kTableCount> functions{};
        std::vector<Record> bytes;
        std::vector<Record> bits1;
        std::vector<Record> bits2;
    };

    // The entry's operation on value; false for a type that ends the chain.
    bool apply(const Entry& entry, uint32_t& value, std::string& missing) const;
    std::optional<Entry> entryAt(int table, uint32_t index, std::string& missing) const;

    Data data_;
};
