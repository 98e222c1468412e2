/*
 * Converts between UTF-8 and UTF-32 one code point at a time. decodeOne and encodeOne do the work,
 * the functions in detail loop over the text, and the outer ones forward to them. Bad input never
 * stops a conversion: it is replaced by U+FFFD and the loop goes on.
 */
#include "common/util/Utf_p.h"

#include "common/util/Utf.h"

namespace OHelper {
namespace detail {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one sequence at text[i], advancing i.
char32_t decodeOne(const std::string& text, size_t& i)
{
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80)
        return lead;
    int extra = 0;
    char32_t cp = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        return kReplacement;
    }
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so decoding resumes with it: E4 41 gives U+FFFD and
        // then "A".
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return kReplacement;
        // E4 B8 AD builds up 0x4, 0x138 and 0x4E2D.
        cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    // Smallest value allowed for each number of extra bytes. It rejects overlong forms: C0 80
    // decodes to 0, which is below 0x80.
    static const char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return kReplacement;
    return cp;
}

void encodeOne(char32_t cp, std::string& out)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = kReplacement;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+20AC becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

static_assert(sizeof(wchar_t) == 4, "wide text is UTF-32 on this platform");

std::wstring Utf8ToWide(const std::string& text)
{
    std::wstring out;
    // Each step uses at least one byte and yields one character, so this is always enough.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
        out += static_cast<wchar_t>(decodeOne(text, i));
    return out;
}

std::string WideToUtf8(const std::wstring& text)
{
    std::string out;
    // Only a lower bound, as a character can take up to 4 bytes.
    out.reserve(text.size());
    for (wchar_t c : text)
        encodeOne(static_cast<char32_t>(c), out);
    return out;
}

} // namespace detail

std::string WideToUtf8(const std::wstring& text)
{
    return detail::WideToUtf8(text);
}

std::wstring Utf8ToWide(const std::string& text)
{
    return detail::Utf8ToWide(text);
}

} // namespace OHelper
