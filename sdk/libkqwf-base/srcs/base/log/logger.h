#pragma once

#include <cstdarg>
#include <string>

namespace kqwf {
namespace log {

// Levels: 1 ALERT, 2 CRIT, 3 ERROR, 4 WARN, 5 NOTICE, 6 INFO, 7 DEBUG, 8 NOTSET.
enum level : int {
    LV_PLACE_HOLDER = 0,
    LV_ALERT = 1,
    LV_CRIT = 2,
    LV_ERROR = 3,
    LV_WARN = 4,
    LV_NOTICE = 5,
    LV_INFO = 6,
    LV_DEBUG = 7,
    LV_NOTSET = 8,
};

// A log output: the console or a rolling file.
class ILogAppender {
public:
    virtual ~ILogAppender() = default;
    virtual bool is_file() const = 0;
    virtual void log(int level, const char* format, ...) __attribute__((format(printf, 3, 4))) = 0;
    virtual void log_v(int level, const char* format, va_list args) = 0;
    virtual void log_fn(int level, int line, const char* function, const char* format, ...)
        __attribute__((format(printf, 5, 6))) = 0;
    virtual void log_src(int level, int line, const char* function, const char* file,
                         const char* format, ...) __attribute__((format(printf, 6, 7))) = 0;
};

// The root output; a console output with threshold 8 until one is set.
ILogAppender* root_logger();
// The output registered under name, else the root; the root whatever the name
// while the root is not a file output.
ILogAppender* get_logger(const char* name);
// True when the output get_logger finds for name writes messages of level:
// lets a caller skip preparing a line that would be dropped.
bool accepts(const char* name, int level);
void set_root_console(int level);
void set_root_rolling(int level, const std::string& file, unsigned size_limit, unsigned files_kept);
void add_rolling_logger(const std::string& name, int level, const std::string& file,
                        unsigned size_limit, unsigned files_kept);

}  // namespace log
}  // namespace kqwf

// Framework logging with the source location, through the root output.
#define KQWF_LOG(level, ...) \
    ::kqwf::log::root_logger()->log_src((level), __LINE__, __FUNCTION__, __FILE__, __VA_ARGS__)
