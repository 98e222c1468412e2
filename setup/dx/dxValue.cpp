/*
 * Turns attribute text from layouts into integers, integer lists, colours and wide strings. Int
 * and List share one scanner that hands back the position where it stopped, which lets List walk
 * along a string without splitting it. Null text gives 0, a list of zeros, false or an empty
 * string.
 */
#include "setup/dx/dxValue.h"

#include "common/util/Utf.h"

#include <climits>

namespace {

// Reads one number at p and returns the position after its digits.
const char* scanInt(const char* p, int& out)
{
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // Past INT_MAX further digits are consumed but no longer added, so the sum cannot
        // overflow: "99999999999" stops growing at 9999999999 and is clamped to 2147483647 below.
        if (value <= INT_MAX)
            value = value * 10 + (*p - '0');
    }
    if (negative)
        value = -value;
    out = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
    return p;
}

} // namespace

namespace dxValue {

int Int(const char* text)
{
    int value = 0;
    if (text)
        scanInt(text, value);
    return value;
}

int List(const char* text, int* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = 0;
    if (!text)
        return 0;
    int read = 0;
    const char* p = text;
    while (read < count && *p) {
        // scanInt may consume nothing, so the step over one character after it guarantees
        // progress: "4,,7" gives 4, 0, 7.
        p = scanInt(p, out[read++]);
        if (*p)
            ++p;
    }
    return read;
}

bool Color(const char* text, dxColor& out)
{
    if (!text || text[0] != '#')
        return false;
    dxColor value = 0;
    for (const char* p = text + 1; *p; ++p) {
        int digit;
        if (*p >= '0' && *p <= '9')
            digit = *p - '0';
        else if (*p >= 'a' && *p <= 'f')
            digit = *p - 'a' + 10;
        else if (*p >= 'A' && *p <= 'F')
            digit = *p - 'A' + 10;
        else
            break;
        value = value * 16 + static_cast<dxColor>(digit);
    }
    out = value;
    return true;
}

std::wstring Text(const char* utf8)
{
    return utf8 ? OHelper::Utf8ToWide(utf8) : std::wstring();
}

} // namespace dxValue
