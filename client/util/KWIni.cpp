/*
 * Reads and writes single ini values by file name. Every read opens the file afresh through
 * TKWIniFile::Open, so values kept by UnsavedFiles are seen. Every write records one change on an
 * empty TKWIniFile and hands that object's change list to UnsavedFiles::WriteChanges, which stores
 * it in the file.
 */
#include "KWIni.h"

#include "KWIniFile.h"
#include "UnsavedFiles.h"

#include <optional>

namespace KWIni {

namespace {

// A file that cannot be read reads as empty: every value gives its default.
TKWIniFile openForReading(const std::string& file) {
    std::optional<TKWIniFile> ini = TKWIniFile::Open(file);
    return ini ? std::move(*ini) : TKWIniFile();
}

bool store(const std::string& file, const std::string& section, const std::string& key,
           const std::string& value) {
    // The empty object only shapes the change: WriteString cuts the value at its first line break,
    // and it refuses an empty section or key by returning false before anything reaches the disk.
    TKWIniFile change;
    if (!change.WriteString(section, key, value))
        return false;
    return UnsavedFiles::WriteChanges(UnsavedFiles::FileWhat(file), file, change.Changes());
}

} // namespace

int32_t ReadInteger(const std::string& file, const std::string& section, const std::string& key,
                    int32_t Default) {
    return openForReading(file).ReadInteger(section, key, Default);
}

std::string ReadString(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& Default) {
    return openForReading(file).ReadString(section, key, Default);
}

bool ReadBool(const std::string& file, const std::string& section, const std::string& key, bool Default) {
    return openForReading(file).ReadBool(section, key, Default);
}

bool WriteInteger(const std::string& file, const std::string& section, const std::string& key,
                  int32_t value) {
    return store(file, section, key, std::to_string(value));
}

bool WriteString(const std::string& file, const std::string& section, const std::string& key,
                 const std::string& value) {
    return store(file, section, key, value);
}

bool WriteBool(const std::string& file, const std::string& section, const std::string& key, bool value) {
    // Stored as 1 or 0, which ReadBool reads back as true and false.
    return WriteInteger(file, section, key, value ? 1 : 0);
}

} // namespace KWIni
