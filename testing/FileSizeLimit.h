#pragma once

#include <sys/resource.h>

namespace ovtest {

// While it lives, no file of this process can grow past the given size: writes
// beyond it fail with EFBIG (the signal that would end the process is ignored).
// Works for root too, unlike permissions.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = nullptr;
};

} // namespace ovtest
