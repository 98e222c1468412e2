/*
 * Wraps a POSIX file descriptor with two separate locks. open takes the share lock, which stays
 * until the descriptor is closed and decides which other handles of this class may have the file
 * open; lock then adds or drops a flock lock, which can wait. Without a descriptor the methods
 * fail or report zero or end of file. A handle must be closed before it can open another file.
 */
#include "common/util/FsFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace OHelper {
namespace fs {
namespace {

// Sharing is kept with an open-file-description lock on one byte far past
// any real content: readers hold it shared, writers exclusive, never waiting.
constexpr off_t kShareByte = 0x7FFFFFFFFFFFFFFELL;

bool takeShareLock(int fd, bool exclusive)
{
    // The struct starts zeroed because open-file-description locks require l_pid to be 0. Such a
    // lock belongs to this one open and not to the process, so two handles within a process also
    // exclude each other.
    struct flock fl {};
    fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kShareByte;
    fl.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

int flockWithRetry(int fd, int operation)
{
    int result;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

} // namespace

file::file() = default;

file::~file()
{
    close();
}

bool file::open(const path& p, uint32_t access, bool create)
{
    if (m_fd != -1)
        return false;
    const bool readOnly = access == generic_read;
    int flags = (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    if (create)
        flags |= O_CREAT;
    // The file is not truncated: another handle may still hold it, which shows only when the share
    // lock is tried below. Existing content is kept even with create.
    const int fd = ::open(p.string().c_str(), flags, 0666);
    if (fd < 0)
        return false;
    if (!takeShareLock(fd, !readOnly)) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return false;
    }
    m_fd = fd;
    return true;
}

int file::lock(int code)
{
    if (m_fd == -1) {
        errno = EBADF;
        return -1;
    }
    // The old lock goes first whatever is asked for, so a failed request leaves the handle with no
    // flock lock.
    flockWithRetry(m_fd, LOCK_UN);
    const int nowait = code & lock_nowait ? LOCK_NB : 0;
    int result = -1;
    // lock_nowait is masked off to find the kind of lock: code 6 is 2 + 4, an exclusive lock that
    // fails with EWOULDBLOCK instead of waiting.
    switch (code & ~lock_nowait) {
    case lock_shared:
        result = flockWithRetry(m_fd, LOCK_SH | nowait);
        break;
    case lock_exclusive:
        result = flockWithRetry(m_fd, LOCK_EX | nowait);
        break;
    case lock_unlock:
        if (!nowait)
            return 0;
        errno = EINVAL;
        return -1;
    default:
        errno = EINVAL;
        return -1;
    }
    if (result == 0)
        return 0;
    errno = errno == EWOULDBLOCK ? EWOULDBLOCK : EINVAL;
    return -1;
}

size_t file::read(void* buffer, size_t n)
{
    if (m_fd == -1)
        return 0;
    ssize_t got;
    do {
        got = ::read(m_fd, buffer, n);
    } while (got < 0 && errno == EINTR);
    // 0 stands for both end of file and a failed read.
    return got > 0 ? static_cast<size_t>(got) : 0;
}

size_t file::write(const void* buffer, size_t n)
{
    if (m_fd == -1)
        return 0;
    // write may take fewer bytes than offered, so the rest is offered again. A result below n
    // means that writing stopped early.
    size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(m_fd, static_cast<const char*>(buffer) + done, n - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break;
        done += static_cast<size_t>(w);
    }
    return done;
}

bool file::flush()
{
    return m_fd != -1 && ::fsync(m_fd) == 0;
}

void file::close()
{
    if (m_fd == -1)
        return;
    ::close(m_fd);
    m_fd = -1;
}

bool file::eof()
{
    if (m_fd == -1)
        return true;
    const off_t current = ::lseek(m_fd, 0, SEEK_CUR);
    const off_t end = ::lseek(m_fd, 0, SEEK_END);
    ::lseek(m_fd, current, SEEK_SET);
    return current == end;
}

int64_t file::position() const
{
    return m_fd == -1 ? -1 : static_cast<int64_t>(::lseek(m_fd, 0, SEEK_CUR));
}

bool file::seek(int64_t offset)
{
    return m_fd != -1 && ::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) != -1;
}

bool file::seek_to_begin()
{
    return seek(0);
}

bool file::seek_to_end()
{
    return m_fd != -1 && ::lseek(m_fd, 0, SEEK_END) != -1;
}

} // namespace fs
} // namespace OHelper
