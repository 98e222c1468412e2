#pragma once

#include <cstdint>
#include <string>

// Number texts of the GUI. Digits come from "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
// and the radix is 2 to 36; another radix gives an empty text. A negative value
// gives "-" and the digits of its magnitude, the most negative value included.
std::string int32ToString(int32_t value, int radix);
std::string int64ToString(int64_t value, int radix);

// An optional leading "-", then decimal digits only: any other character (also
// "+" or a blank) and a null text give 0. Wraps in 32 bits.
int32_t parseInt(const char* text);
