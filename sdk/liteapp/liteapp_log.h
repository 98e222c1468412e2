#pragma once

#include "base/log/logger.h"

namespace ov {
namespace liteapp {

// The log of the lite-app requests, and that of their builds and packages.
inline kqwf::log::ILogAppender* requests_log()
{
    return kqwf::log::get_logger("liteapp");
}

inline kqwf::log::ILogAppender* executor_log()
{
    return kqwf::log::get_logger("liteapp_exector");
}

} // namespace liteapp
} // namespace ov
