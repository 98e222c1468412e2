#pragma once

#include <cstddef>
#include <cstdint>

namespace kqwf {
namespace filesystem {

class path;

// Access masks of file::open.
constexpr uint32_t GENERIC_READ = 0x80000000u;
constexpr uint32_t GENERIC_WRITE = 0x40000000u;

// Operation codes of file::lock, as with flock.
enum lock_operation : int { LOCK_SHARED = 1, LOCK_EXCLUSIVE = 2, LOCK_NONBLOCK = 4, LOCK_RELEASE = 8 };

// Writes all n bytes to a descriptor, again after a signal; the bytes written
// (fewer when writing fails).
size_t write_all(int fd, const void* buffer, size_t n);

// One open file with a whole-file advisory lock.
class file {
public:
    file() = default;
    ~file();
    file(const file&) = delete;
    file& operator=(const file&) = delete;

    // GENERIC_READ opens read-only; any other mask read-write. create opens or
    // creates, otherwise the file must exist. True when open afterwards.
    bool open(const path& p, uint32_t access, bool create);
    void close();
    bool is_open() const { return m_fd >= 0; }

    size_t read(void* buffer, size_t n);
    size_t write(const void* buffer, size_t n);
    bool seek(uint64_t offset);
    bool seek_end();
    // True at the end of the file and while closed; the position is kept.
    bool eof();
    void flush();

    // Locks byte 0 with the flock codes: 1 shared, 2 exclusive, +4 fail at once,
    // 8 unlock. Locks of two handles conflict, also within one process. Returns
    // 0, or -1 with errno EBADF (closed), EWOULDBLOCK (held elsewhere) or EINVAL.
    int lock(int operation);

private:
    int m_fd = -1;
};

}  // namespace filesystem
}  // namespace kqwf
