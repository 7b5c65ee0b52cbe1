#pragma once
// One key/value pair of a YMSG body, each text held at its own length: a value (a buddy list, a
// message) may fill the whole body.
#include "Descriptors.h"

class CYahooField {
public:
    TDes8 key;
    TDes8 value;
};
