#pragma once

#include <string>

// Conversions between UTF-8 and wide text (UTF-32 here). Invalid input,
// surrogates and values above U+10FFFF become U+FFFD.
namespace OHelper {

std::string WideToUtf8(const std::wstring& text);
std::wstring Utf8ToWide(const std::string& text);

} // namespace OHelper
