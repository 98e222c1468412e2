#pragma once

#include <cstddef>

namespace ovtest {

// How far the resident memory of this process rises over a stretch of a test.
// The kernel's high-water mark is set back to the current size on
// construction, so rise() is the peak since then above where it stood.
class ResidentPeak {
public:
    ResidentPeak();
    std::size_t rise() const;

private:
    std::size_t m_start = 0;
};

} // namespace ovtest
