/*
 * Converts between UTF-8 and UTF-16 one code point at a time. Each direction stops at the first
 * ill-formed sequence and returns what was converted before it, so a caller sees a shortened
 * result rather than an error.
 */
#include "base/utf/utf_convert.h"

namespace kqwf {
namespace {

const char32_t kMaxCodePoint = 0x10FFFF;

bool isSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

// Number of trailing bytes announced by a lead byte; -1 for an illegal lead.
int trailCount(unsigned char lead)
{
    if (lead < 0x80)
        return 0;
    if (lead < 0xC2)
        return -1;  // continuation byte or overlong two-byte lead
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    // 0xF4 can still lead to a value above the maximum, which decodeUtf8() rejects after decoding.
    if (lead < 0xF5)
        return 3;
    return -1;
}

// Decodes one well-formed sequence at text[i]; returns false when ill-formed.
bool decodeUtf8(const std::string& text, size_t& i, char32_t& out)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    const int trail = trailCount(lead);
    // The bytes left include the lead, so two trailing bytes need at least three left. i must be
    // below the size, or the subtraction would wrap.
    if (trail < 0 || text.size() - i <= static_cast<size_t>(trail))
        return false;  // illegal lead or incomplete sequence
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or three trailing
    // bytes.
    char32_t c = trail == 0 ? lead : (lead & (0x3F >> trail));
    for (int k = 1; k <= trail; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80)
            return false;
        // Each trailing byte adds six bits: E4 B8 AD goes 0x4, 0x138, 0x4E2D.
        c = (c << 6) | (b & 0x3F);
    }
    static const char32_t kMinValue[] = {0, 0x80, 0x800, 0x10000};
    // A value below the minimum for its length is overlong: E0 80 AF gives 0x2F, under 0x800.
    if (c < kMinValue[trail] || c > kMaxCodePoint || isSurrogate(c))
        return false;
    // i moves only on success, past the whole sequence.
    i += trail + 1;
    out = c;
    return true;
}

// Expects a code point that is no surrogate and at most 0x10FFFF; it checks neither. For example,
// 0xE9 becomes C3 A9, and 0x1F600 becomes F0 9F 98 80.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::u16string utf8_to_utf16(const std::string& text)
{
    std::u16string out;
    // Enough for any input, as a sequence never yields more units than it has bytes.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        char32_t c = 0;
        if (!decodeUtf8(text, i, c))
            break;
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            // Splits the remaining 20 bits in two: 0x1F600 leaves 0xF600, giving 0xD83D and
            // 0xDE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
    }
    return out;
}

std::string utf16_to_utf8(const std::u16string& text)
{
    std::string out;
    // One unit makes at most three bytes, and a pair makes four from two units.
    out.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xDC00 && c <= 0xDFFF)
            break;  // unpaired low surrogate
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size())
                break;  // incomplete pair
            const char32_t low = text[i + 1];
            if (low < 0xDC00 || low > 0xDFFF)
                break;
            // Reverses the split: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            // Skips the low surrogate, which would otherwise be taken as unpaired on the next
            // turn.
            ++i;
        }
        appendUtf8(out, c);
    }
    return out;
}

}  // namespace kqwf
