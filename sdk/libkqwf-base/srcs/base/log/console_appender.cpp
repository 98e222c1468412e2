/*
 * Writes each accepted line to standard output while holding this output's mutex and then the
 * stream's own lock.
 */
#include "base/log/console_appender.h"

#include <cstdio>

namespace kqwf {
namespace log {

ConsoleAppender::ConsoleAppender(int level)
    : BasicAppender(level)
{
}

void ConsoleAppender::write_line(const char* header, const char* format, va_list args)
{
    std::lock_guard<std::mutex> guard(lock);
    // Keeps other stdio users of stdout from getting between the write and its flush.
    flockfile(stdout);
    write_to(stdout, header, format, args);
    funlockfile(stdout);
}

}  // namespace log
}  // namespace kqwf
