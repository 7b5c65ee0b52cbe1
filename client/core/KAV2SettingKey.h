#pragma once
// One key of kavio.ini as the settings object reads and writes it: where it lives, which
// field holds it and what it gives when missing. The settings' table of these drives both
// Load and Save, so a key is named once.
#include <cstdint>
#include <string>
#include <variant>

class TKAV2Settings;

struct TKAV2SettingKey {
    using BoolField = bool& (*)(TKAV2Settings&);
    using IntField = int32_t& (*)(TKAV2Settings&);
    using ByteField = uint8_t& (*)(TKAV2Settings&);
    using TextField = std::string& (*)(TKAV2Settings&);
    // A key that Save fills with a fixed text and Load never reads.
    struct Constant {
        const char* Text;
        friend bool operator==(const Constant&, const Constant&) = default;
    };
    using Field = std::variant<BoolField, IntField, ByteField, TextField, Constant>;

    enum class Use {
        LoadAndSave,
        LoadOnly,
        SaveOnly,
    };

    const char* Section;
    const char* Key;
    Field Value;
    int32_t DefaultNumber = 0;    // Booleans as 0 and 1
    const char* DefaultText = ""; // text keys
    Use Usage = Use::LoadAndSave;
    // Load corrects the value after reading it (see TKAV2Settings::Load).
    bool HasLoadRule = false;
};
