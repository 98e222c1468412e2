#include "common/util/FileLock.h"

#include "common/util/OHelperSystem.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Another holder may delete the file between our open and our lock; then the
// handle names a file that no longer is the lock file, and we try again.
constexpr int kOpenAttempts = 3;

bool handleNamesPath(int fd, const std::string& path)
{
    struct stat byHandle {};
    struct stat byName {};
    return ::fstat(fd, &byHandle) == 0 && ::stat(path.c_str(), &byName) == 0 &&
           byHandle.st_dev == byName.st_dev && byHandle.st_ino == byName.st_ino;
}

} // namespace

FileLock::FileLock() = default;

FileLock::~FileLock()
{
    Unlock();
    m_file.close();
}

bool FileLock::Lock(const std::string& path)
{
    if (!m_path.empty())
        return OHelper::fs::path(m_path) == OHelper::fs::path(path);
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        if (!m_file.open(OHelper::fs::path(path), OHelper::fs::file::generic_write, true))
            return false;
        if (handleNamesPath(m_file.native_handle(), path))
            return lockOnce(path);
        m_file.close();
    }
    return false;
}

bool FileLock::lockOnce(const std::string& path)
{
    if (m_file.lock(OHelper::fs::file::lock_exclusive) != 0) {
        m_file.close();
        return false;
    }
    const std::string id = std::to_string(OHelper::GetThreadId());
    m_file.seek_to_begin();
    m_file.write(id.data(), id.size());
    m_path = path;
    return true;
}

bool FileLock::IsHeld(const std::string& path) const
{
    return m_file.is_open() && OHelper::fs::path(m_path) == OHelper::fs::path(path);
}

void FileLock::Unlock()
{
    if (!m_file.is_open())
        return;
    // Delete while still holding the lock, so no other process can take the
    // old file in between.
    ::unlink(m_path.c_str());
    m_file.lock(OHelper::fs::file::lock_unlock);
    m_file.close();
    m_path.clear();
}
