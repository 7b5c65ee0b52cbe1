#include "Emoticons.h"

namespace richtext {

QImage EmoticonStrip() {
    return QImage(QStringLiteral(":/richtext/emoticons.png"));
}

} // namespace richtext
