#include "DisplayBounds.h"

namespace richtext::DisplayBounds {

QString Bounded(const QString& Text) {
    if (Text.size() <= MaxChars)
        return Text;
    qsizetype keep = MaxChars;
    if (Text[keep - 1].isHighSurrogate())
        --keep;
    return Text.left(keep) + u'\n' + QLatin1String(CutLine);
}

} // namespace richtext::DisplayBounds
