#pragma once
// The settings' chat fonts on the windows' text boxes.
#include <QFont>

#include "KAV2Font.h"

class QWidget;

// Name, size and style of a chat font.
QFont ChatFont(const TKAV2Font& Font);
// Name, size, style and colour; a system colour leaves the box's own text colour.
void ApplyChatFont(QWidget* Box, const TKAV2Font& Font);
