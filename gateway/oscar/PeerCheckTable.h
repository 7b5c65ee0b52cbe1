#pragma once
// The 256-byte table of the ICQ peer protocol's packet check.
//
// The table is data of the service and ships with nothing: it is loaded from a text file the host
// names (TRELINK_ICQ_CHECK_TABLE): exactly 256 values 0-255, decimal or 0x-hexadecimal,
// separated by blanks or line ends; lines starting with '#' are skipped. A file that breaks a
// rule is refused whole. Without a table no direct file transfer starts.
#include <array>
#include <cstdint>
#include <string>

class CPeerCheckTable {
public:
    static constexpr int kSize = 256;
    // The host's setting that names the table file.
    static constexpr const char* kFileSetting = "TRELINK_ICQ_CHECK_TABLE";

    // The file named by the setting; false, with the reason in error, when the setting is unset
    // or the file is unreadable or malformed (nothing is kept then).
    bool loadFromSetting(std::string& error);
    bool loadFile(const std::string& path, std::string& error);
    bool loadText(const std::string& text, std::string& error);

    bool loaded() const { return loaded_; }
    uint8_t at(uint32_t index) const { return values_[index % kSize]; }

private:
    std::array<uint8_t, kSize> values_{};
    bool loaded_ = false;
};
