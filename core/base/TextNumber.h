#pragma once

#include <cstdint>
#include <string>

// Leading decimal number of a text as a formatted stream reads it (white space
// skipped, reading stops at the first character that cannot continue it); 0
// when there is none or it does not fit. The unsigned readers give 0 for a
// negative number instead of wrapping it ("-1" is no id 4294967295).
namespace TextNumber {

uint32_t ToUInt32(const std::string& text);
uint64_t ToUInt64(const std::string& text);
int32_t ToInt32(const std::string& text);
int64_t ToInt64(const std::string& text);

} // namespace TextNumber
