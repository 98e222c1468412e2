#pragma once

#include <cstdint>
#include <ctime>

namespace ovtest {

// Milliseconds since 1970 of a calendar time in the process's time zone (no
// daylight saving).
inline int64_t localMs(int year, int month, int day, int hour, int minute, int second = 0)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = 0;
    return int64_t(std::mktime(&tm)) * 1000;
}

} // namespace ovtest
