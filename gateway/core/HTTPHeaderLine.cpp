/*
 * Setters that cut the given bytes to the buffer's capacity: a 350-byte name keeps its first 300
 * bytes, and a 600-byte value keeps its first 500.
 */
#include "HTTPHeaderLine.h"

#include <algorithm>

void CHTTPHeaderLine::setName(const uint8_t* bytes, int count) {
    name.Copy(bytes, std::min(count, name.MaxLength()));
}

void CHTTPHeaderLine::setValue(const uint8_t* bytes, int count) {
    value.Copy(bytes, std::min(count, value.MaxLength()));
}

void CHTTPHeaderLine::Clear() {
    name.Zero();
    value.Zero();
}
