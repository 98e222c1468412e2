#pragma once

#include <cstddef>
#include <cstdint>

namespace kqwf {

// Wall-clock time in milliseconds since 1970-01-01 UTC.
uint64_t tick_count_ms();
// Wall-clock time in nanoseconds since 1970-01-01 UTC.
int64_t now_ns();

// Precision of a time value: seconds, milliseconds, microseconds, nanoseconds.
enum time_precision : int { TP_SECONDS = 0, TP_MILLI = 1, TP_MICRO = 2, TP_NANO = 3 };

// The strftime pattern of a code 0..21; nullptr for any other code.
const char* time_pattern(int code);

// Writes the text of value (in the unit of precision) with the pattern of
// code into buffer, appending the fraction digits the code asks for. Returns
// the length of the text; nothing is written past size bytes.
size_t format_time(int64_t value, char* buffer, size_t size, int precision, int code, bool utc);

// Formats the current time taken from clock (0 seconds, 1 ms, 2 us, 3 ns).
size_t format_now(char* buffer, size_t size, int clock, int code, bool utc);

}  // namespace kqwf
