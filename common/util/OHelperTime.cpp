/*
 * Reads a wall clock and a monotonic clock, derives a server clock from them and formats times as
 * local dates. SetServerTime stores the given time with the readings of both clocks, and
 * GetServerTime adds what has elapsed since. IsToday, DayStartMs and the relative formats take
 * "now" from that clock, so SetServerTime has to come first: with the bases still 0 there is no
 * server date to compare with. Both clocks are reached through replaceable function pointers.
 */
#include "common/util/OHelperTime.h"

#include <atomic>
#include <cstdio>
#include <ctime>

namespace OHelper {
namespace {

int64_t systemWallMs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int64_t systemTickMs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::atomic<int64_t (*)()> g_wallMs{&systemWallMs};
std::atomic<int64_t (*)()> g_tickMs{&systemTickMs};

// Server-time bases; plain values in effect, atomics only to keep readers on
// other threads well defined.
std::atomic<int64_t> g_serverBase{0};
std::atomic<int64_t> g_wallBase{0};
std::atomic<int64_t> g_tickBase{0};

constexpr int64_t kResyncThresholdMs = 16;

std::tm localTm(int64_t ms)
{
    // Division truncates toward zero, so times before 1970 are corrected to round down: -1 ms
    // becomes second -1, not second 0.
    int64_t seconds = ms / 1000;
    if (ms % 1000 < 0)
        --seconds;
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    return tm;
}

// Formats with two conversions leave c unused, which snprintf permits.
std::string format(const char* fmt, int a, int b, int c = 0)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

bool sameDay(const std::tm& a, const std::tm& b)
{
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday;
}

// On the 1st no day matches, as tm_mday is never 0; the last day of the previous month is thus not
// "yesterday" here.
bool isYesterdayInMonth(const std::tm& then, const std::tm& now)
{
    return then.tm_year == now.tm_year && then.tm_mon == now.tm_mon && then.tm_mday == now.tm_mday - 1;
}

} // namespace

void SetClockSource(const ClockSource* source)
{
    // Each clock falls back on its own, so a source may replace just one of them.
    g_wallMs = source && source->wallMs ? source->wallMs : &systemWallMs;
    g_tickMs = source && source->tickMs ? source->tickMs : &systemTickMs;
}

int GetTimeOfDay(int64_t& seconds, int64_t& microseconds)
{
    const int64_t ms = g_wallMs.load()();
    seconds = ms / 1000;
    // 1234 ms is split into 1 s and 234000 us; GetTimeMs puts the two together again without loss.
    microseconds = (ms % 1000) * 1000;
    return 0;
}

int64_t GetTimeMs()
{
    int64_t seconds = 0;
    int64_t microseconds = 0;
    GetTimeOfDay(seconds, microseconds);
    return seconds * 1000 + microseconds / 1000;
}

int64_t GetTickMs()
{
    return g_tickMs.load()();
}

void SetServerTime(int64_t ms)
{
    g_serverBase = ms;
    g_wallBase = GetTimeMs();
    g_tickBase = GetTickMs();
}

int64_t GetServerTime()
{
    const int64_t wallElapsed = GetTimeMs() - g_wallBase;
    const int64_t tickElapsed = GetTickMs() - g_tickBase;
    // Both clocks should advance alike, so a large gap means that the wall clock was set. If the
    // wall shows 60000 ms elapsed and the tick 1000, the gap is 59000 and the tick wins.
    const int64_t difference = wallElapsed - tickElapsed;
    int64_t elapsed = wallElapsed;
    if (difference >= kResyncThresholdMs || difference <= -kResyncThresholdMs) {
        // Moves the wall base so that the next call finds the two clocks in step again.
        g_wallBase = GetTimeMs() - tickElapsed;
        elapsed = tickElapsed;
    }
    return g_serverBase + elapsed;
}

bool IsToday(int64_t ms)
{
    return sameDay(localTm(ms), localTm(GetServerTime()));
}

int64_t DayStartMs(int n)
{
    const int64_t seconds = GetServerTime() / 1000;
    const std::tm tm = localTm(seconds * 1000);
    // The time of day in seconds is taken off: 13:05:09 is 47109.
    const int64_t midnight = seconds - (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec);
    // A negative n looks ahead. The cast keeps the product from overflowing int, which would
    // happen from n = 24856 on.
    return (midnight - int64_t(n) * 86400) * 1000;
}

std::string FormatTimeMs(int64_t ms, bool withMilliseconds)
{
    const std::tm tm = localTm(ms);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::string text(buf);
    if (withMilliseconds) {
        // Brings the remainder into 0 to 999 and so matches the rounding in localTm: -1 ms gives
        // 999.
        const int millis = static_cast<int>(((ms % 1000) + 1000) % 1000);
        std::snprintf(buf, sizeof buf, ".%03d", millis);
        text += buf;
    }
    return text;
}

std::string FormatHourMinute(int64_t ms)
{
    const std::tm tm = localTm(ms);
    return format("%d:%02d", tm.tm_hour, tm.tm_min);
}

std::string WeekdayName(int weekday)
{
    static const char* const names[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                        "Thursday", "Friday", "Saturday"};
    if (weekday < 0 || weekday > 6)
        return "Invalid weekday.";
    return names[weekday];
}

// The order of the tests matters, as each one relies on the earlier ones having failed. A day
// later than today in the same year also ends up as "M-D".
std::string FormatRelativeTime(int64_t ms)
{
    const std::tm then = localTm(ms);
    const std::tm now = localTm(GetServerTime());
    if (sameDay(then, now))
        return format("%d:%02d", then.tm_hour, then.tm_min);
    if (isYesterdayInMonth(then, now))
        return "yesterday";
    if (then.tm_year == now.tm_year)
        return format("%d-%d", then.tm_mon + 1, then.tm_mday);
    return format("%d-%d-%d", then.tm_year + 1900, then.tm_mon + 1, then.tm_mday);
}

std::string FormatRelativeTimeWeek(int64_t ms)
{
    const std::tm then = localTm(ms);
    const std::tm now = localTm(GetServerTime());
    if (then.tm_year != now.tm_year)
        return format("%d-%02d-%02d", then.tm_year + 1900, then.tm_mon + 1, then.tm_mday);
    if (then.tm_mon != now.tm_mon)
        return format("%d-%02d", then.tm_mon + 1, then.tm_mday);
    if (then.tm_mday == now.tm_mday)
        return format("%d:%02d", then.tm_hour, then.tm_min);
    if (then.tm_mday == now.tm_mday - 1)
        return "yesterday";
    const int daysBack = now.tm_mday - then.tm_mday;
    // Weeks begin on Sunday, where tm_wday is 0. On Friday the 14th, Tuesday the 11th has 2 < 5
    // and is named; on Tuesday the 11th, Friday the 7th has 5 > 2 and gets its date. Earlier
    // months have already returned above.
    if (daysBack > 0 && daysBack < 7 && then.tm_wday < now.tm_wday)
        return WeekdayName(then.tm_wday);
    return format("%d-%02d", then.tm_mon + 1, then.tm_mday);
}

} // namespace OHelper
