#pragma once

namespace ov {
namespace p2ptunnel {

// A line at level 6 for the logger "p2ptunnel".
void p2p_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace p2ptunnel
} // namespace ov
