#pragma once
// One key/value pair of a YMSG body.
#include "Descriptors.h"

class CYahooField {
public:
    static constexpr int kTextLimit = 1024;

    TFixedBuf8<kTextLimit> key;
    TFixedBuf8<kTextLimit> value;
};
