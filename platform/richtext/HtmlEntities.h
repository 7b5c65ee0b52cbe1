#pragma once
// The character references of HTML text: the common named ones and numeric ones.
#include <QString>
#include <QStringView>

namespace richtext {

// The most characters from a reference's "&" to its ";".
inline constexpr qsizetype LongestEntity = 10;

// Appends what the reference at Text[At] (an "&") stands for, or the "&" itself when it is
// none we know; returns the index of the reference's last character.
qsizetype AppendEntity(QStringView Text, qsizetype At, QString& Out);

// The text with its references decoded.
QString DecodeEntities(QStringView Text);

} // namespace richtext
