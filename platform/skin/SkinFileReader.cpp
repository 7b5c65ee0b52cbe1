#include "SkinFileReader.h"

#include <QFile>
#include <QFileInfo>

namespace skin {

std::optional<QString> ReadCappedUtf8(const QString& fileName, qint64 maxBytes) {
    const QFileInfo info(fileName);
    if (!info.isFile())
        return std::nullopt;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The size may change between the look and the read: read one byte past the cap to know.
    const QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

} // namespace skin
