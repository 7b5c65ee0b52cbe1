#include "Hint.h"

#include <QTextDocument>
#include <QToolTip>

namespace vcl {

QString HintMarkup(const QString& text) {
    // Always rich text, with the text escaped: plain text that merely looks like HTML would
    // otherwise be taken for markup, and escaped plain text shown with its entities.
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

void ShowHint(const QPoint& pos, const QString& text, QWidget* w) {
    QToolTip::showText(pos, HintMarkup(text), w);
}

void HideHint() {
    QToolTip::hideText();
}

} // namespace vcl
