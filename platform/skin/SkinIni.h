#pragma once
// Reads a skin's description file: a small ini file, read once and kept, with a size cap.
#include <QString>

#include <map>
#include <optional>

namespace skin {

class SkinIni {
public:
    // Descriptions larger than this are not skins.
    static constexpr qint64 MaxFileSize = 64 * 1024;

    // Nothing when the file is missing, unreadable or too large.
    static std::optional<SkinIni> Read(const QString& fileName);

    // The value of [section] key (names compared case-insensitively), or fallback.
    QString Value(const QString& section, const QString& key, const QString& fallback = {}) const;
    int IntValue(const QString& section, const QString& key, int fallback) const;

private:
    std::map<QString, QString> values_; // "section/key" lower-cased -> value
};

} // namespace skin
