/*
 * Converts between integers and text with unsigned arithmetic inside, so overflow and the most
 * negative values stay well defined. Parsing builds an unsigned value that is cast to the signed
 * result, and formatting splits a signed value into magnitude and sign before producing digits.
 */
#include "base/number/number_convert.h"

#include <algorithm>

namespace kqwf {

namespace {

template <class U> U parse_decimal(const char* text)
{
    if (!text) {
        return 0;
    }
    bool negative = false;
    if (*text == '-') {
        negative = true;
        ++text;
    }
    U value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = U(value * 10u + U(*text - '0'));
    }
    // Negating in U wraps: for "-7" in 32 bits this is 0xFFFFFFF9, which the caller's cast turns
    // into -7.
    return negative ? U(0) - value : value;
}

template <class U> std::string format_magnitude(U magnitude, bool negative, int radix)
{
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    if (radix < 2 || radix > 36) {
        return std::string();
    }
    // The digit loop would produce nothing for 0.
    if (magnitude == 0) {
        return "0";
    }
    std::string text;
    // Digits come out lowest first with the sign last, then get reversed: -255 in radix 16
    // collects "FF-".
    for (; magnitude != 0; magnitude /= U(radix)) {
        text.push_back(kDigits[magnitude % U(radix)]);
    }
    if (negative) {
        text.push_back('-');
    }
    std::reverse(text.begin(), text.end());
    return text;
}

template <class S> std::string format_signed(S value, int radix)
{
    using U = std::make_unsigned_t<S>;
    const bool negative = value < 0;
    // Negating after the cast also works for INT32_MIN, giving 2147483648, where -value would
    // overflow.
    const U magnitude = negative ? U(0) - U(value) : U(value);
    return format_magnitude(magnitude, negative, radix);
}

} // namespace

int32_t string_to_int(const char* text)
{
    return int32_t(parse_decimal<uint32_t>(text));
}

int64_t string_to_int64(const char* text)
{
    return int64_t(parse_decimal<uint64_t>(text));
}

std::string int_to_string(int32_t value, int radix)
{
    return format_signed(value, radix);
}

std::string uint_to_string(uint32_t value, int radix)
{
    return format_magnitude(value, false, radix);
}

std::string int64_to_string(int64_t value, int radix)
{
    return format_signed(value, radix);
}

} // namespace kqwf
