#pragma once
// Reads the text files of a skin: whole, as UTF-8, and only up to a size.
#include <QString>

#include <optional>

namespace skin {

// The file's text; nothing when it is missing, not a plain file, unreadable or larger than
// maxBytes.
std::optional<QString> ReadCappedUtf8(const QString& fileName, qint64 maxBytes);

} // namespace skin
