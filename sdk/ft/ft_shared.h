#pragma once

#include "base/clock/clock.h"
#include "base/log/logger.h"

#include <cstdint>

namespace ov {
namespace ft {

// The ft module's log.
inline kqwf::log::ILogAppender* ft_log()
{
    return kqwf::log::get_logger("ft");
}

// Whole seconds of the monotonic clock: start and end times of the runs.
inline int64_t now_seconds()
{
    return static_cast<int64_t>(kqwf::tick_count_ms() / 1000);
}

} // namespace ft
} // namespace ov
