/*
 * Turns a log call into one finished line and leaves the output itself to write_line of the
 * derived class. Each entry point first drops messages above the threshold, then builds a header
 * on the stack and passes it on with the untouched arguments. The derived class can call write_to,
 * which joins header and message through format_line and writes the result in one go. No lock is
 * taken here, so write_line has to serialise the writes.
 */
#include "base/log/basic_appender.h"

#include "base/clock/clock.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace kqwf {
namespace log {
namespace {

const size_t kShortHeader = 128;
// Leaves room for line, function and file as well; snprintf cuts what does not fit.
const size_t kLongHeader = 512;

// Date, thread and level; returns the length written.
size_t formatHeader(char* buffer, size_t size, int level)
{
    size_t n = format_now(buffer, size, 1, 12, false);
    const int more = std::snprintf(buffer + n, size - n, "[%llu][%s]",
                                   static_cast<unsigned long long>(gettid()),
                                   BasicAppender::level_name(level));
    // snprintf returns the length the text needed, not what fitted, and a negative value on error,
    // which adds nothing.
    n += more > 0 ? static_cast<size_t>(more) : 0;
    // Held to the place of the terminator, so callers can append at n with at least one byte of
    // room: a needed length of 140 in 128 bytes gives 127.
    return n < size ? n : size - 1;
}

}  // namespace

BasicAppender::BasicAppender(int level)
{
    // Only the upper end is limited. A level of 0 or less stays and silences the output, as
    // accepts() wants at least 1.
    threshold = level > LV_NOTSET ? LV_NOTSET : level;
}

const char* BasicAppender::level_name(int level)
{
    // Indexed by level, so the order must follow the enum.
    static const char* const kNames[] = {"place holder", "ALERT",  "CRIT",  "ERROR", "WARN",
                                         "NOTICE",       "INFO",   "DEBUG", "NOTSET"};
    return level >= 0 && level <= LV_NOTSET ? kNames[level] : "";
}

// Returns a pointer into file, not a copy. Both kinds of slash count: "a/b.cpp" gives "b.cpp",
// while "a/b/" comes back whole.
const char* BasicAppender::shown_file(const char* file)
{
    if (!file)
        return "";
    const char* last = nullptr;
    for (const char* p = file; *p; ++p) {
        if (*p == '\\' || *p == '/')
            last = p;
    }
    return last && last[1] != '\0' ? last + 1 : file;
}

std::string BasicAppender::format_line(const char* header, const char* format, va_list args)
{
    std::string line = std::string(header) + " - ";
    char room[1024];
    va_list copy;
    // vsnprintf uses up the list it is given, so the first try works on a copy and args stays
    // fresh for a second one.
    va_copy(copy, args);
    const int n = std::vsnprintf(room, sizeof(room), format, copy);
    va_end(copy);
    // At 1024 or more the terminator did not fit and the text was cut, so it is formatted again
    // into a buffer of the exact size. An empty message or an error leaves just the header.
    if (n > 0 && static_cast<size_t>(n) < sizeof(room)) {
        line.append(room, static_cast<size_t>(n));
    } else if (n > 0) {
        std::vector<char> big(static_cast<size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, args);
        line.append(big.data(), static_cast<size_t>(n));
    }
    return line + "\r\n";
}

bool BasicAppender::write_to(FILE* stream, const char* header, const char* format, va_list args)
{
    const std::string line = format_line(header, format, args);
    const bool ok = std::fwrite(line.data(), 1, line.size(), stream) == line.size();
    // The flush stands first so that it runs even after a short write.
    return std::fflush(stream) == 0 && ok;
}

void BasicAppender::log(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    log_v(level, format, args);
    va_end(args);
}

void BasicAppender::log_v(int level, const char* format, va_list args)
{
    // Tested before the header is built, so a dropped message costs no formatting.
    if (!accepts(level))
        return;
    char header[kShortHeader];
    formatHeader(header, sizeof(header), level);
    write_line(header, format, args);
}

void BasicAppender::log_fn(int level, int line, const char* function, const char* format, ...)
{
    if (!accepts(level))
        return;
    char header[kLongHeader];
    const size_t n = formatHeader(header, sizeof(header), level);
    // Continues at the terminator, giving for example "[42>run]" after the level. A null function
    // shows as empty text, since %s must not get a null.
    std::snprintf(header + n, sizeof(header) - n, "[%d>%s]", line, function ? function : "");
    va_list args;
    va_start(args, format);
    write_line(header, format, args);
    va_end(args);
}

void BasicAppender::log_src(int level, int line, const char* function, const char* file,
                            const char* format, ...)
{
    if (!accepts(level))
        return;
    char header[kLongHeader];
    const size_t n = formatHeader(header, sizeof(header), level);
    std::snprintf(header + n, sizeof(header) - n, "[%d>%s>%s]", line, function ? function : "",
                  shown_file(file));
    va_list args;
    // Started only after the early return, so it is always paired with va_end.
    va_start(args, format);
    write_line(header, format, args);
    va_end(args);
}

}  // namespace log
}  // namespace kqwf
