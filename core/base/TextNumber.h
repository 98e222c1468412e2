#pragma once

#include <cstdint>
#include <string>

// Leading decimal number of a text as a formatted stream reads it (white space
// skipped, reading stops at the first character that cannot continue it); 0
// when there is none or it does not fit.
namespace TextNumber {

uint32_t ToUInt32(const std::string& text);
int64_t ToInt64(const std::string& text);

} // namespace TextNumber
