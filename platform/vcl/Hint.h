#pragma once
// A hint shown at a point on demand, beside the hints controls show on their own. The text is
// always shown as it stands: a tooltip would render HTML-looking text as rich text.
#include <QPoint>
#include <QString>

class QWidget;

namespace vcl {

// The tooltip markup that shows text literally, line breaks kept.
QString HintMarkup(const QString& text);
// Shows text as a hint at the global point pos, for the widget w (may be null).
void ShowHint(const QPoint& pos, const QString& text, QWidget* w = nullptr);
void HideHint();

} // namespace vcl
