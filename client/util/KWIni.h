#pragma once
// One-call ini routines: each call opens the file, does one read or one write and
// lets it go again. Nothing is cached, because the settings object, the form
// positions and several windows write the same files.
#include <cstdint>
#include <string>

namespace KWIni {

// Decimal, or hexadecimal after "0x"; a missing key or a non-number gives Default.
int32_t ReadInteger(const std::string& file, const std::string& section, const std::string& key,
                    int32_t Default);
// A missing key and an empty value both give Default.
std::string ReadString(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& Default);
// Read as an integer with the fallback 3: 3 gives Default, 1 true, anything else false.
bool ReadBool(const std::string& file, const std::string& section, const std::string& key, bool Default);

// Writers are true when the file on disk holds the value. The file is rewritten atomically
// and keeps every other line byte for byte; a value the folder refuses is kept, read back and
// set later in the file as it stands then (UnsavedFiles).
bool WriteInteger(const std::string& file, const std::string& section, const std::string& key, int32_t value);
bool WriteString(const std::string& file, const std::string& section, const std::string& key,
                 const std::string& value);
bool WriteBool(const std::string& file, const std::string& section, const std::string& key, bool value);

} // namespace KWIni

// The settings object and most windows call the twin unit by this name; it behaves the same.
namespace tlpIni = KWIni;
