#pragma once

#include <cstdint>
#include <string>

namespace kqwf {

// Decimal text to integer: an optional "-", then digits up to the first
// non-digit. Null, empty or other signs give 0; overflow wraps.
int32_t string_to_int(const char* text);
int64_t string_to_int64(const char* text);

// Integer to text in radix 2..36 (upper-case letters, no prefix); another
// radix gives the empty text.
std::string int_to_string(int32_t value, int radix);
std::string uint_to_string(uint32_t value, int radix);
std::string int64_to_string(int64_t value, int radix);

} // namespace kqwf
