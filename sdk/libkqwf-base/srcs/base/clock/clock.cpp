/*
 * Reads the system's wall clock and turns time values into text. A value is split into whole
 * seconds and a remainder; strftime writes the seconds with the pattern chosen by a code, and the
 * same code decides how many fraction digits follow. format_now picks the unit, scales the current
 * time to it and passes it to format_time with the matching precision. The pattern table and the
 * digit switch are indexed by the same codes and have to be changed together.
 */
#include "base/clock/clock.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace kqwf {
namespace {

// The position in the table is the code, so entries cannot be reordered. Repeated patterns are
// intended: codes 9 and 12 to 14 share one text and differ only in the digits fractionDigits gives
// them.
const char* const kPatterns[] = {
    "%a %b %d %H:%M:%S %Y",      "%a %b %d %H:%M:%S %z %Y", "%d %b %y %H:%M %z",
    "%a, %d %b %Y %H:%M:%S %z",  "%I:%M%p",                 "%b %d %H:%M:%S",
    "%b %d %H:%M:%S",            "%b %d %H:%M:%S",          "%b %d %H:%M:%S",
    "%Y-%m-%d %H:%M:%S",         "%Y-%m-%d %H%M%S",         "%Y-%m-%d %H:%M:%S %b",
    "%Y-%m-%d %H:%M:%S",         "%Y-%m-%d %H:%M:%S",       "%Y-%m-%d %H:%M:%S",
    "%Y-%m-%d %H%M%S",           "%Y-%m-%d %H%M%S",         "%Y-%m-%d %H%M%S",
    "%a %b %d %H:%M:%S %Z %Y",   "%d %b %y %H:%M %Z",       "%A, %d-%b-%y %H:%M:%S %Z",
    "%a, %d %b %Y %H:%M:%S %Z",
};
const int kPatternCount = sizeof(kPatterns) / sizeof(kPatterns[0]);

// Fraction digits that a code appends after its strftime text.
int fractionDigits(int code)
{
    switch (code) {
    case 6: case 12: case 15: return 3;
    case 7: case 13: case 16: return 6;
    case 8: case 14: case 17: return 9;
    default: return 0;
    }
}

// Builds the fraction of the given width from the remainder text: the longest
// whole group of 3 digits it holds, padded with zeros.
void buildFraction(const char* remainder, int width, char* out)
{
    const int have = static_cast<int>(std::strlen(remainder));
    int copy = 0;
    // For width 9 and "123456", 9 digits are too many, 6 fit, and three zeros follow. For width 3
    // and "987654321" the result is "987": extra digits are cut, not rounded.
    for (int group = width; group >= 3; group -= 3) {
        if (have >= group) {
            copy = group;
            break;
        }
    }
    std::memcpy(out, remainder, copy);
    std::memset(out + copy, '0', width - copy);
    out[width] = '\0';
}

}  // namespace

uint64_t tick_count_ms()
{
    // Follows the wall clock, so the value can jump when the system time is set.
    return static_cast<uint64_t>(now_ns()) / 1000000u;
}

int64_t now_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

const char* time_pattern(int code)
{
    return code >= 0 && code < kPatternCount ? kPatterns[code] : nullptr;
}

size_t format_time(int64_t value, char* buffer, size_t size, int precision, int code, bool utc)
{
    if (!buffer || size == 0)
        return 0;
    static const int64_t kDivisors[] = {1, 1000, 1000000, 1000000000};
    static const char* const kRemainderFormats[] = {"", "%.3d", "%.6d", "%.9d"};
    if (precision < 0 || precision > 3)
        precision = 0;
    const int64_t divisor = kDivisors[precision];
    int64_t seconds = value / divisor;
    int64_t rest = value % divisor;
    // Division rounds toward zero, which would give negative fractions before 1970. For -1 ms the
    // remainder -1 becomes 999 and the seconds become -1, the last millisecond of 1969.
    if (rest < 0) {
        rest += divisor;
        --seconds;
    }
    char remainder[16] = "";
    // Leading zeros carry meaning: 42 ms has to become "042", not "42". With second precision the
    // remainder stays empty and the fraction is all zeros.
    if (precision > 0)
        std::snprintf(remainder, sizeof(remainder), kRemainderFormats[precision], static_cast<int>(rest));

    const time_t t = static_cast<time_t>(seconds);
    tm fields{};
    if (utc)
        gmtime_r(&t, &fields);
    else
        localtime_r(&t, &fields);
    const char* pattern = time_pattern(code);
    size_t n = pattern ? std::strftime(buffer, size, pattern, &fields) : 0;
    if (n == 0)
        buffer[0] = '\0';

    const int width = fractionDigits(code);
    // The point, the digits and the terminator must all fit; otherwise the text is returned
    // without a fraction. With size 21 and 19 characters written, 19 + 1 + 3 + 1 = 24 is too much,
    // so the result is 19.
    if (width == 0 || n + 1 + width + 1 > size)
        return n;
    buffer[n] = '.';
    buildFraction(remainder, width, buffer + n + 1);
    return n + 1 + width;
}

size_t format_now(char* buffer, size_t size, int clock, int code, bool utc)
{
    const int64_t ns = now_ns();
    // Each division has to match the precision passed with it, or the seconds would be off by
    // factors of 1000. An unknown clock number falls back to whole seconds.
    switch (clock) {
    case 1: return format_time(ns / 1000000, buffer, size, TP_MILLI, code, utc);
    case 2: return format_time(ns / 1000, buffer, size, TP_MICRO, code, utc);
    case 3: return format_time(ns, buffer, size, TP_NANO, code, utc);
    default: return format_time(static_cast<int64_t>(std::time(nullptr)), buffer, size, TP_SECONDS, code, utc);
    }
}

}  // namespace kqwf
