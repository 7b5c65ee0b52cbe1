/*
 * Turns a stored chat font into a QFont and puts it on a text box, together with its colour unless
 * that colour is a system colour.
 */
#include "ChatFont.h"

#include <QPalette>
#include <QWidget>

QFont ChatFont(const TKAV2Font& Font) {
    QFont font(QString::fromStdString(Font.Name), Font.Size);
    font.setBold(Font.Bold);
    font.setItalic(Font.Italic);
    return font;
}

void ApplyChatFont(QWidget* Box, const TKAV2Font& Font) {
    Box->setFont(ChatFont(Font));
    if (Font.Color.IsSystemColor())
        return;
    // Stored as 0x00BBGGRR.
    const auto value = static_cast<uint32_t>(Font.Color.Value);
    QPalette palette = Box->palette();
    // Example: a stored 0x0000FF80 gives red 0x80, green 0xFF and blue 0.
    palette.setColor(QPalette::Text, QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF));
    Box->setPalette(palette);
}
