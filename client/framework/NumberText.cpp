/*
 * Turns integers into text by splitting off the sign and writing the magnitude's digits backwards
 * from the end of a buffer; the 32-bit form widens and shares that path.
 */
#include "client/framework/NumberText.h"

#include "common/util/OHelperString.h"

namespace {

const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

std::string toText(bool negative, uint64_t magnitude, int radix)
{
    if (radix < 2 || radix > 36)
        return std::string();
    // 64 binary digits and the sign.
    char buffer[66];
    char* end = buffer + sizeof buffer;
    char* p = end;
    // Runs at least once, so 0 gives "0". With 255 and radix 16 the remainders 15 and 15 give
    // "FF".
    do {
        *--p = kDigits[magnitude % static_cast<unsigned>(radix)];
        magnitude /= static_cast<unsigned>(radix);
    } while (magnitude != 0);
    if (negative)
        *--p = '-';
    return std::string(p, end);
}

} // namespace

std::string int32ToString(int32_t value, int radix)
{
    return int64ToString(value, radix);
}

std::string int64ToString(int64_t value, int radix)
{
    const bool negative = value < 0;
    // The magnitude in unsigned arithmetic, so INT64_MIN has one too.
    const uint64_t magnitude = negative ? 0u - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return toText(negative, magnitude, radix);
}

int32_t parseInt(const char* text)
{
    // The cast wraps: an unsigned 4294967295 becomes -1.
    return static_cast<int32_t>(OHelper::StrictTextToUInt32(text));
}
