/*
 * Parses the capped UTF-8 text into one flat map keyed by lower-cased "section/key". Read fills
 * the map once, and Value and IntValue only look it up, so no lookup touches the file again.
 */
#include "SkinIni.h"

#include <QStringList>

#include "SkinFileReader.h"

namespace skin {

namespace {
// Both parts are trimmed and lower-cased, so "[ Version ]" with " VER " gives "version/ver", and
// Read and Value build the same key.
QString keyOf(const QString& section, const QString& key) {
    return section.trimmed().toLower() + '/' + key.trimmed().toLower();
}
} // namespace

std::optional<SkinIni> SkinIni::Read(const QString& fileName) {
    std::optional<QString> text = ReadCappedUtf8(fileName, MaxFileSize);
    if (!text)
        return std::nullopt;
    SkinIni ini;
    QString section;
    for (const QString& raw : text->split('\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        // A result of -1 (no "=") or 0 (the line starts with "=") means there is no key, so the
        // line is skipped.
        if (eq <= 0)
            continue;
        const QString key = keyOf(section, line.left(eq));
        // The first of two equal keys wins, as an ini reader finds it first.
        ini.values_.try_emplace(key, line.mid(eq + 1).trimmed());
    }
    return ini;
}

QString SkinIni::Value(const QString& section, const QString& key, const QString& fallback) const {
    auto it = values_.find(keyOf(section, key));
    return it == values_.end() || it->second.isEmpty() ? fallback : it->second;
}

int SkinIni::IntValue(const QString& section, const QString& key, int fallback) const {
    bool ok = false;
    // Value falls back to an empty string here, so a missing, empty or non-numeric value such as
    // "2a" makes toInt fail and gives fallback.
    const int v = Value(section, key).toInt(&ok);
    return ok ? v : fallback;
}

} // namespace skin
