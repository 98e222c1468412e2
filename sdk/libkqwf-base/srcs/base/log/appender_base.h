#pragma once

#include <mutex>

namespace kqwf {
namespace log {

// Fields shared by every output.
struct AppenderBase {
    std::mutex lock;  // serialises the writes of this output
    int threshold;    // highest level written; at most 8
};

}  // namespace log
}  // namespace kqwf
