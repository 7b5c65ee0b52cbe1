#pragma once
// One header line of an HTTP reply: its name and value, each cut to its capacity.
#include "Descriptors.h"

class CHTTPHeaderLine {
public:
    static constexpr int kNameSize = 300;
    static constexpr int kValueSize = 500;

    // The first bytes that fit are kept.
    void setName(const uint8_t* bytes, int count);
    void setValue(const uint8_t* bytes, int count);
    void Clear();

    const TDesC8& getName() const { return name; }
    const TDesC8& getValue() const { return value; }

private:
    TFixedBuf8<kNameSize> name;
    TFixedBuf8<kValueSize> value;
};
