#pragma once

#include <cstdint>
#include <string>

// Clocks, the process-wide server-time clock and date texts. Times are 64-bit
// milliseconds since 1970-01-01 00:00 UTC; dates are taken in local time.
namespace OHelper {

// The two clocks everything here reads. Tests install their own; null members
// fall back to the system clocks.
struct ClockSource {
    int64_t (*wallMs)() = nullptr; // wall clock, ms since 1970
    int64_t (*tickMs)() = nullptr; // monotonic clock, ms
};
// Null restores the system clocks. Set at start-up, before other threads read.
void SetClockSource(const ClockSource* source);

// Seconds since 1970 and the milliseconds times 1000; returns 0.
int GetTimeOfDay(int64_t& seconds, int64_t& microseconds);
int64_t GetTimeMs();
int64_t GetTickMs();

void SetServerTime(int64_t ms);
// The server time given last, moved on by the monotonic clock; a wall clock
// that was set or drifted by more than 15 ms is resynchronised.
int64_t GetServerTime();

bool IsToday(int64_t ms);
// Local midnight n days before the current server date.
int64_t DayStartMs(int n);

// "YYYY-MM-DD hh:mm:ss" and, when asked, ".mmm".
std::string FormatTimeMs(int64_t ms, bool withMilliseconds);
// "h:mm"
std::string FormatHourMinute(int64_t ms);
// "Sunday" .. "Saturday" for 0 to 6, "Invalid weekday." otherwise.
std::string WeekdayName(int weekday);

// Short texts relative to the current server date: "h:mm", "yesterday",
// "M-D" or "YYYY-M-D".
std::string FormatRelativeTime(int64_t ms);
// As above, with weekday names within the current week: "h:mm", "yesterday",
// a weekday name, "M-DD" or "YYYY-MM-DD".
std::string FormatRelativeTimeWeek(int64_t ms);

} // namespace OHelper
