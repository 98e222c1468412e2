/*
 * Passes printf-style arguments on as a va_list to the logger, which gets the format string
 * unexpanded.
 */
#include "sdk/p2ptunnel/p2p_log.h"

#include "base/log/logger.h"

#include <cstdarg>

namespace ov {
namespace p2ptunnel {

void p2p_log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    kqwf::log::get_logger("p2ptunnel")->log_v(kqwf::log::LV_INFO, format, args);
    va_end(args);
}

} // namespace p2ptunnel
} // namespace ov
