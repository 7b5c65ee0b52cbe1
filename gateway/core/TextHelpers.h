#pragma once
// Crossings between the library's strings (host interface, records, log) and descriptors.
#include "Descriptors.h"

#include <cstdint>
#include <string>

// A new descriptor holding the text's bytes: length = the text's length, capacity one more, so
// ZeroTerminate succeeds on it.
TDes8 stringToDes8(const std::string& text);

// The text's bytes in place (see TDes8::View): valid while the text is neither changed nor gone.
TDes8 stringView8(const std::string& text);

// A new 16-bit descriptor with one unit per byte of the text (sign-extended, as TDes16's
// constructor from a string does); capacity one more than the length.
TDes16 stringToDes16(const std::string& text);

// The text's length in bytes.
int stringLength(const std::string& text);

// The value of the decimal digits at the start of the text, at most ten of them, wrapping at
// 2^32; 0 when the text does not begin with a digit.
int stringToInt(const std::string& text);
uint32_t stringToUInt(const std::string& text);

// The first n bytes of the text, the whole text when shorter. The cut never splits a UTF-8
// sequence: one that would be cut is left out whole.
std::string stringLeft(const std::string& text, int n);
