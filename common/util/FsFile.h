#pragma once

#include "common/util/FsPath.h"

#include <cstddef>
#include <cstdint>

namespace OHelper {
namespace fs {

// An operating-system file handle with a flock-style lock. Opening for writing
// shares the file with no other handle (any process); opening for reading
// shares it with other readers only.
class file {
public:
    static constexpr uint32_t generic_read = 0x80000000u;
    static constexpr uint32_t generic_write = 0x40000000u;
    // Lock codes, as flock's.
    enum lock_code { lock_shared = 1, lock_exclusive = 2, lock_nowait = 4, lock_unlock = 8 };

    file();
    ~file();
    file(const file&) = delete;
    file& operator=(const file&) = delete;

    // access generic_read opens read-only; any other value read-write. Without
    // create the file must exist. False when a handle is already held, the
    // system call fails or another handle's sharing forbids it.
    bool open(const path& p, uint32_t access, bool create);
    // 0, or -1 with errno EBADF (no handle), EWOULDBLOCK (held elsewhere) or
    // EINVAL (any other failure, unknown codes included).
    int lock(int code);
    size_t read(void* buffer, size_t n);
    size_t write(const void* buffer, size_t n);
    bool flush();
    void close();
    bool is_open() const { return m_fd != -1; }
    // True without a handle or when the position is at the end.
    bool eof();

    int64_t position() const;
    bool seek(int64_t offset);
    bool seek_to_begin();
    bool seek_to_end();

    int native_handle() const { return m_fd; }

private:
    int m_fd = -1;
};

} // namespace fs
} // namespace OHelper
