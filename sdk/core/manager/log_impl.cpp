/*
 * Hands the messages of the ILOG facade to the logger of the given name. The variadic methods and
 * their _v twins come from one macro and meet in write, each with a fixed level. A null logger
 * name is treated as the empty one.
 */
#include "sdk/core/manager/log_impl.h"

#include "base/log/logger.h"

#include <mutex>

namespace ov {

namespace {

void write(const char* name, int level, const char* format, va_list args)
{
    kqwf::log::get_logger(name ? name : "")->log_v(level, format, args);
}

} // namespace

// The variadic form ends the list it started; the _v form leaves that to its caller. Once a list
// has been passed down, the caller must not read on from it without a new va_start, or a va_copy
// made beforehand.
#define OV_LOG_VARIADIC(method, level)                                                                       \
    void LogImpl::method(const char* name, const char* format, ...)                                          \
    {                                                                                                        \
        va_list args;                                                                                        \
        va_start(args, format);                                                                              \
        write(name, level, format, args);                                                                    \
        va_end(args);                                                                                        \
    }                                                                                                        \
    void LogImpl::method##_v(const char* name, const char* format, va_list& args)                            \
    {                                                                                                        \
        write(name, level, format, args);                                                                    \
    }

OV_LOG_VARIADIC(error, kqwf::log::LV_ERROR)
OV_LOG_VARIADIC(warn, kqwf::log::LV_WARN)
OV_LOG_VARIADIC(info, kqwf::log::LV_INFO)
OV_LOG_VARIADIC(debug, kqwf::log::LV_DEBUG)

#undef OV_LOG_VARIADIC

bool LogImpl::accepts(const char* name, int level)
{
    return kqwf::log::accepts(name ? name : "", level);
}

LogImpl* LogImpl::instance()
{
    static std::once_flag once;
    static LogImpl* facade = nullptr;
    // Concurrent first calls wait here and get the same facade.
    std::call_once(once, [] { facade = new LogImpl(); }); // lives until the process ends
    return facade;
}

} // namespace ov
