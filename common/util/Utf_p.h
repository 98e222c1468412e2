#pragma once

#include <string>

// Conversions between UTF-8 and the platform's wide text (UTF-32 here).
// Invalid input bytes become U+FFFD.
namespace OHelper {
namespace detail {

std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);

} // namespace detail
} // namespace OHelper
