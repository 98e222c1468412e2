#pragma once

#include <cstddef>

namespace ovtest {

// Sanitizer builds keep freed blocks in quarantine and add shadow memory, so
// there the resident size says nothing about the code's own use.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kResidentPeakMeaningful = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kResidentPeakMeaningful = false;
#else
inline constexpr bool kResidentPeakMeaningful = true;
#endif
#else
inline constexpr bool kResidentPeakMeaningful = true;
#endif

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
