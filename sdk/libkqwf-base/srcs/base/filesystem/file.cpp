/*
 * Wraps a POSIX descriptor as a file object with reading, writing, seeking and an advisory lock.
 * open has to succeed first; until then the other operations report failure or do nothing. All of
 * them share m_fd, where -1 means closed, and the one file position that belongs to it. Reads,
 * writes and waiting locks are repeated when a signal interrupts them.
 */
#include "base/filesystem/file.h"

#include "base/filesystem/path.h"
#include "base/log/logger.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kqwf {
namespace filesystem {
namespace {

// Sets an open-file-description lock on byte 0.
int setByteLock(int fd, short type, bool wait)
{
    // The braces zero the whole structure; open-file-description locks require l_pid to be 0.
    struct flock region {};
    region.l_type = type;
    region.l_whence = SEEK_SET;
    region.l_start = 0;
    region.l_len = 1;
    int rc;
    do {
        rc = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &region);
    } while (rc != 0 && wait && errno == EINTR);
    return rc;
}

}  // namespace

size_t write_all(int fd, const void* buffer, size_t n)
{
    const char* bytes = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < n) {
        const ssize_t put = ::write(fd, bytes + done, n - done);
        if (put < 0 && errno == EINTR)
            continue;
        // A write may take only part of the data, so the loop goes on from done. A result of 0
        // also ends it, since repeating a write that makes no progress could loop forever.
        if (put <= 0)
            break;
        done += static_cast<size_t>(put);
    }
    return done;
}

file::~file()
{
    close();
}

bool file::open(const path& p, uint32_t access, bool create)
{
    // An object that is already open keeps its current file and ignores the arguments, so close
    // must come first to switch files.
    if (is_open())
        return true;
    int flags = access == GENERIC_READ ? O_RDONLY : O_RDWR;
    flags |= O_CLOEXEC;
    if (create)
        flags |= O_CREAT;
    const std::string text = p.string();
    m_fd = ::open(text.c_str(), flags, 0666);
    if (m_fd < 0) {
        // errno is saved at once because the logging call may change it.
        const int error = errno;
        log::root_logger()->log(log::LV_WARN, "open(%s) failed, error=%d", text.c_str(), error);
        return false;
    }
    return true;
}

void file::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

size_t file::read(void* buffer, size_t n)
{
    if (!is_open())
        return 0;
    ssize_t got;
    do {
        got = ::read(m_fd, buffer, n);
    } while (got < 0 && errno == EINTR);
    // 0 stands for end of file, an error and a closed file alike, and fewer than n bytes may
    // arrive.
    return got > 0 ? static_cast<size_t>(got) : 0;
}

size_t file::write(const void* buffer, size_t n)
{
    return is_open() ? write_all(m_fd, buffer, n) : 0;
}

bool file::seek(uint64_t offset)
{
    return is_open() && ::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool file::seek_end()
{
    return is_open() && ::lseek(m_fd, 0, SEEK_END) >= 0;
}

bool file::eof()
{
    if (!is_open())
        return true;
    // The size is found by moving to the end, so the old position has to be restored afterwards.
    const off_t position = ::lseek(m_fd, 0, SEEK_CUR);
    const off_t end = ::lseek(m_fd, 0, SEEK_END);
    ::lseek(m_fd, position, SEEK_SET);
    return position == end;
}

void file::flush()
{
    if (is_open())
        ::fsync(m_fd);
}

int file::lock(int operation)
{
    if (!is_open()) {
        errno = EBADF;
        return -1;
    }
    // Any lock held is dropped first, so changing its kind is not one step, and a failed or
    // invalid request leaves the file unlocked. Operation 6 is 2 + 4: an exclusive lock that fails
    // at once if it is held elsewhere.
    setByteLock(m_fd, F_UNLCK, false);
    if (operation == LOCK_RELEASE || operation == (LOCK_RELEASE | LOCK_NONBLOCK))
        return 0;
    const int kind = operation & ~LOCK_NONBLOCK;
    if (kind != LOCK_SHARED && kind != LOCK_EXCLUSIVE) {
        errno = EINVAL;
        return -1;
    }
    const bool wait = (operation & LOCK_NONBLOCK) == 0;
    if (setByteLock(m_fd, kind == LOCK_EXCLUSIVE ? F_WRLCK : F_RDLCK, wait) == 0)
        return 0;
    errno = (errno == EAGAIN || errno == EACCES) ? EWOULDBLOCK : EINVAL;
    return -1;
}

}  // namespace filesystem
}  // namespace kqwf
