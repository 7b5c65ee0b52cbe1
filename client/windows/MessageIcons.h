#pragma once
// The pictures of the message kinds (warning, error, information, question), drawn at any
// size, for the message window and the balloon hint.
#include <QPixmap>

namespace MessageIcons {

enum Kind { Warning, Error, Information, Question };

QPixmap Draw(Kind kind, int size);

} // namespace MessageIcons
