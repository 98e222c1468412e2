#pragma once

#include <string>

namespace kqwf {

// Strict UTF-8 <-> UTF-16 conversion. Conversion stops at the first ill-formed
// or incomplete sequence, unpaired surrogate or value beyond U+10FFFF; the
// result holds what was converted before it.
std::u16string utf8_to_utf16(const std::string& text);
std::string utf16_to_utf8(const std::u16string& text);

}  // namespace kqwf
