/*
 * Measures memory growth through /proc/self: the constructor resets the kernel's peak and then
 * stores the current size, and rise compares the later peak with it. A refused reset or an absent
 * field throws.
 */
#include "testing/ResidentPeak.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace ovtest {

namespace {

// A "kB" line of /proc/self/status, in bytes.
std::size_t statusBytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) {
            // The number follows the key after blanks: "VmRSS: 1200 kB" gives 1228800.
            std::istringstream fields(line.substr(std::string(key).size()));
            std::size_t kilobytes = 0;
            fields >> kilobytes;
            return kilobytes * 1024;
        }
    }
    throw std::runtime_error(std::string("no ") + key + " in /proc/self/status");
}

} // namespace

ResidentPeak::ResidentPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    // The flush forces the write now, so that a refusal shows in the stream's state and the reset
    // comes before the size is read.
    if (!(clear << "5" << std::flush))
        throw std::runtime_error("the resident peak cannot be reset");
    m_start = statusBytes("VmRSS:");
}

std::size_t ResidentPeak::rise() const
{
    const std::size_t peak = statusBytes("VmHWM:");
    // The sizes are unsigned, so a peak below the start would wrap to a huge number.
    return peak > m_start ? peak - m_start : 0;
}

} // namespace ovtest
