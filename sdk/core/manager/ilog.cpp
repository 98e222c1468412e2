/*
 * Defines ILOG's defaulted members out of line, destructor included.
 */
#include "sdk/core/manager/ilog.h"

namespace ov {

ILOG::ILOG() = default;
ILOG::ILOG(const ILOG&) = default;
ILOG& ILOG::operator=(const ILOG&) = default;
ILOG::~ILOG() = default;

} // namespace ov
