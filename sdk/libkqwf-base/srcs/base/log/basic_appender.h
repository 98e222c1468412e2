#pragma once

#include "base/log/appender_base.h"
#include "base/log/logger.h"

#include <string>

namespace kqwf {
namespace log {

// Filters by level and builds the line header; the concrete output writes.
class BasicAppender : public ILogAppender, public AppenderBase {
public:
    explicit BasicAppender(int level);

    void log(int level, const char* format, ...) override __attribute__((format(printf, 3, 4)));
    void log_v(int level, const char* format, va_list args) override;
    void log_fn(int level, int line, const char* function, const char* format, ...) override
        __attribute__((format(printf, 5, 6)));
    void log_src(int level, int line, const char* function, const char* file, const char* format,
                 ...) override __attribute__((format(printf, 6, 7)));

    // Called once the registry has replaced this output; callers may still hold
    // it, so it stays valid. The console output has nothing to release.
    virtual void retire() {}

    // True when a message of level passes the threshold.
    bool accepts(int level) const { return level >= 1 && level <= threshold; }
    // The name a log line shows for level.
    static const char* level_name(int level);
    // The part of a source file text that a line shows: what follows the last
    // separator, or the whole text when nothing follows it.
    static const char* shown_file(const char* file);

protected:
    // Header, " - ", the formatted message and "\r\n", as one text.
    static std::string format_line(const char* header, const char* format, va_list args);
    // Writes that line to stream.
    static bool write_to(FILE* stream, const char* header, const char* format, va_list args);

private:
    // Writes one line of a message that passed the threshold.
    virtual void write_line(const char* header, const char* format, va_list args) = 0;
};

}  // namespace log
}  // namespace kqwf
